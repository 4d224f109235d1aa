// Holding an automation object, learning its members, and the last error as text.
#include "script/com/cominterface.h"

#include "platform/sjis.h"
#include "script/com/scriptobjectmap.h"
#include "script/interp/scripttext.h"
#include "settings/strutil.h"

namespace {

// Returns static text, empty for a code not listed, S_OK included. SetLastError then still keeps
// the number, so an empty text does not mean that there was no error.
const char* ErrorText(HRESULT hr)
{
    // HRESULT is signed and these codes have the top bit set; the cast lets them match the
    // unsigned labels.
    switch (static_cast<std::uint32_t>(hr)) {
    case 0x80020001u: return "Unknown interface.";
    case 0x80020003u: return "Member not found.";
    case 0x80020004u: return "Parameter not found.";
    case 0x80020005u: return "Type mismatch.";
    case 0x80020006u: return "Unknown name.";
    case 0x80020007u: return "No named arguments.";
    case 0x80020008u: return "Bad variable type.";
    case 0x80020009u: return "Exception occurred.";
    case 0x8002000Au: return "Out of present range.";
    case 0x8002000Bu: return "Invalid index.";
    case 0x8002000Cu: return "Unknown language.";
    case 0x8002000Du: return "Memory is locked.";
    case 0x8002000Eu: return "Invalid number of parameters.";
    case 0x8002000Fu: return "Parameter not optional.";
    case 0x80020010u: return "Invalid callee.";
    case 0x80020011u: return "Does not support a collection.";
    case 0x80028016u: return "Buffer too small.";
    case 0x80028018u:
    case 0x80028019u: return "Old format or invalid type library.";
    case 0x8002801Cu: return "Error accessing the OLE registry.";
    case 0x8002801Du: return "Library not registered.";
    case 0x80028027u: return "Bound to unknown type.";
    case 0x80028028u: return "Qualified name disallowed.";
    case 0x80028029u: return "Invalid forward reference, or reference to uncompiled type.";
    case 0x8002802Au: return "Type mismatch.";
    case 0x8002802Bu: return "Element not found.";
    case 0x8002802Cu: return "Ambiguous name.";
    case 0x8002802Du: return "Name already exists in the library.";
    case 0x8002802Eu: return "Unknown LCID.";
    default: return "";
    }
}

// A pointer parameter is recorded as its pointee with the by-reference bit.
VARTYPE ParameterKind(const CMemberDesc& d, std::size_t i)
{
    // A pointer to a VT_BSTR (8) becomes 0x4008. If no pointee was recorded, VT_EMPTY leaves the
    // bare VT_BYREF bit, 0x4000.
    if (d.params[i] == VT_PTR)
        return static_cast<VARTYPE>((i < d.pointees.size() ? d.pointees[i] : VARTYPE{VT_EMPTY}) | VT_BYREF);
    return d.params[i];
}

} // namespace

CInterface::CInterface() = default;

CInterface::~CInterface()
{
    if (m_bConnected && m_pDispatch)
        ReleaseDispatch();
    // After ReleaseDispatch the pointer is null and this loop does nothing; it matters only for a
    // pointer still held while m_bConnected is 0.
    while (m_nExtraRefs > 0 && m_pDispatch) {
        m_pDispatch->Release();
        --m_nExtraRefs;
    }
    m_pDispatch = nullptr;
}

int CInterface::CreateControl(const std::string& progId)
{
    m_strProgId = progId;
    return CreateControlObject();
}

int CInterface::CreateControlObject()
{
    if (m_strProgId.empty())
        return 0;
    // No foreign control can be hosted in a frame here: the control's object is never there.
    return 0;
}

int CInterface::CreateComFromProgId(const std::string& progId)
{
    // Stored before the attempt, so the name stays set after a failure and CreateComObject can be
    // called again.
    m_strProgId = progId;
    return CreateComObject();
}

int CInterface::CreateComObject()
{
    if (m_strProgId.empty())
        return 0;
    IDispatchObject* p = nullptr;
    const HRESULT hr = CreateDispatchFromProgId(m_strProgId, &p);
    // Returns before the members are touched: a failed creation leaves the object held so far
    // connected.
    if (hr != S_OK || !p) {
        SetLastError(hr);
        return 0;
    }
    if (m_pDispatch && m_bConnected)
        m_pDispatch->Release();
    // No AddRef here: the reference that came with p is the one ReleaseDispatch gives back.
    m_pDispatch = p;
    m_bConnected = 1;
    // When OnLoadtlb has already taken the members from a type library, the object is not asked
    // for them.
    return AfterConnect(!m_bDeclared);
}

int CInterface::AfterConnect(bool walkTypes)
{
    // Members are loaded once for each CInterface; connecting another object later keeps the list
    // already there.
    if (!walkTypes || m_bTypeInfoLoaded)
        return 1;
    CTypeInfo info;
    const HRESULT hr = m_pDispatch->GetTypeInfo(info);
    if (hr != S_OK) {
        // The object works by name without a member list.
        SetLastError(hr);
        return 1;
    }
    if (!LoadTypeInfo(info)) {
        SetLastError(S_OK);
        return 0;
    }
    return 1;
}

// With addRef the holder takes a reference of its own; without it, it takes over the caller's. A
// null pDispatch detaches nothing: the call then returns 0 if no object is held and otherwise goes
// on with the present one.
int CInterface::AttachDispatch(IDispatchObject* pDispatch, bool addRef)
{
    if (pDispatch) {
        // The same pointer is not released, since that could drop the last reference to the object
        // about to be kept.
        if (m_pDispatch && m_bConnected && m_pDispatch != pDispatch)
            m_pDispatch->Release();
        m_pDispatch = pDispatch;
        m_bConnected = 1;
        if (addRef)
            m_pDispatch->AddRef();
    }
    if (!m_pDispatch)
        return 0;
    return AfterConnect(!m_bDeclared);
}

void CInterface::AddRef()
{
    if (m_bConnected && m_pDispatch) {
        m_pDispatch->AddRef();
        // Counted so that ReleaseDispatch can give them back: after two calls of AddRef it calls
        // Release three times, once for the holder's own reference.
        ++m_nExtraRefs;
    }
}

int CInterface::ReleaseObject()
{
    if (m_bConnected) {
        ReleaseDispatch();
        // Cleared only after ReleaseDispatch, which tests the flag and would release nothing if it
        // were already 0. A second ReleaseObject therefore does nothing and still returns 1.
        m_bConnected = 0;
        ClearLastError();
    }
    return 1;
}

void CInterface::ReleaseDispatch()
{
    if (m_bConnected && m_pDispatch) {
        m_pDispatch->Release();
        // The extra references go with the object, or they would keep it alive for ever.
        while (m_nExtraRefs > 0) {
            m_pDispatch->Release();
            --m_nExtraRefs;
        }
        // Nulled only after the loop: each counted reference keeps the object alive until its own
        // Release, so the pointer is still needed there.
        m_pDispatch = nullptr;
    }
}

void CInterface::AddProperty(const std::string& name, VARTYPE vt)
{
    // The upper-case key makes names that differ only in case one property, while the record keeps
    // the original spelling. An existing entry is replaced.
    m_properties[MbMakeUpper(name)] = CComPropertyInfo{name, vt};
}

int CInterface::LoadTypeInfo(const CTypeInfo& info)
{
    // Variables go in first and accessors are added only where the key is still free, so a
    // variable's type wins over that of a getter or setter with the same name.
    for (const CMemberDesc& v : info.vars)
        AddProperty(v.name, v.returnType);
    for (const CMemberDesc& f : info.funcs) {
        const std::string key = MbMakeUpper(f.name);
        if (f.invkind == DISPATCH_PROPERTYGET) {
            if (!m_properties.count(key))
                AddProperty(f.name, f.returnType);
        } else if (f.invkind == DISPATCH_PROPERTYPUT || f.invkind == DISPATCH_PROPERTYPUTREF) {
            // A setter's value type is in its parameter, so the first one is used and the return
            // type only when there is none. If the getter came earlier, its entry stays.
            if (!m_properties.count(key))
                AddProperty(f.name, f.params.empty() ? f.returnType : ParameterKind(f, 0));
        } else {
            CComMethodInfo m;
            m.m_strName = f.name;
            for (std::size_t i = 0; i < f.params.size(); ++i)
                m.m_params.push_back(ParameterKind(f, i));
            m_methods[key] = std::move(m); // a later method of the same name replaces the earlier
        }
    }
    m_bTypeInfoLoaded = 1;
    return 1;
}

// Returns 0 when the library can't be read. An interface name that is not found still gives 1, but
// m_bDeclared stays unset, so the members are asked from the object when it connects. The name
// must match exactly, including case.
int CInterface::OnLoadtlb(const std::string&, const std::string& progId, const std::string& interfaceName,
                          const std::string& typeLibraryPath)
{
    if (m_bTypeInfoLoaded)
        return 1;
    std::vector<CTypeInfo> types;
    if (LoadTypeLibrary(typeLibraryPath, types) != S_OK)
        return 0;
    // Kept even if no interface matches, so that CreateComObject can later run without being given
    // a name.
    m_strProgId = progId;
    for (const CTypeInfo& t : types) {
        if (t.name == interfaceName) {
            m_bDeclared = 1;
            return LoadTypeInfo(t);
        }
    }
    return 1;
}

void CInterface::SetLastError(HRESULT hr, const EXCEPINFO* excep)
{
    // The object's own code and description say more than the general "Exception occurred.", which
    // is used when no details were passed. The description is UTF-8 and is converted to the
    // program's Shift-JIS.
    if (hr == DISP_E_EXCEPTION && excep) {
        m_lastError = excep->scode;
        m_strLastError = Utf8ToSjis(excep->description);
        return;
    }
    m_lastError = hr;
    m_strLastError = ErrorText(hr);
}

void CInterface::ClearLastError()
{
    m_lastError = 0;
    m_strLastError.clear();
}

// Values kept for by-reference arguments, in m_byRefValues and m_returnedByRef, are not touched
// here.
void CInterface::ClearResult()
{
    m_strMethodResult.clear();
    m_pReturned.reset();
    ClearLastError();
}

// The index follows the order of m_byRefValues. Outside 0 to GetVariableCount() - 1 both strings
// come back empty.
void CInterface::GetVariableAt(int index, std::string& name, std::string& text) const
{
    name.clear();
    text.clear();
    if (index < 0 || index >= GetVariableCount())
        return;
    auto it = m_byRefValues.begin();
    std::advance(it, index);
    name = it->first;
    text = it->second;
}

std::unique_ptr<CInterface> CInterface::TakeReturnedByRef(const std::string& text)
{
    auto it = m_returnedByRef.find(text);
    if (it == m_returnedByRef.end())
        return nullptr;
    // Ownership moves to the caller and the entry is erased, so a second call with the same text
    // returns null.
    std::unique_ptr<CInterface> p = std::move(it->second);
    m_returnedByRef.erase(it);
    return p;
}

std::unique_ptr<CInterface> CInterface::AdoptReturned(IDispatchObject* p)
{
    if (!p)
        return nullptr;
    auto object = std::make_unique<CInterface>();
    // Takes a reference of its own, so the caller keeps and must still release the one it has. If
    // attaching fails, the new holder's destructor gives that reference back.
    if (!object->AttachDispatch(p, true))
        return nullptr;
    return object;
}

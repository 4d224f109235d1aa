// Automation objects of other programs, the way a script sees them: type information, names to
// member ids, and calls with a variant of our own. The back end is an object on the session bus
// (platform/dispatch.cpp); tests may put objects of their own behind IDispatchObject.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

using HRESULT = std::int32_t;
using VARTYPE = std::uint16_t;
using DISPID = std::int32_t;
using SCODE = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT MakeHr(std::uint32_t v) { return static_cast<HRESULT>(v); }
constexpr HRESULT E_FAIL = MakeHr(0x80004005u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHr(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHr(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHr(0x80020006u);
constexpr HRESULT DISP_E_EXCEPTION = MakeHr(0x80020009u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHr(0x8002000Eu);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHr(0x8002802Bu);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = MakeHr(0x80029C4Au);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHr(0x80040154u);

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_PTR = 26,
    VT_BYREF = 0x4000,
};

constexpr std::int16_t VARIANT_TRUE = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;

// Invocation kinds.
constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr WORD DISPATCH_PROPERTYPUT = 4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

class IDispatchObject;
struct VARIANT;

// A counted reference to an object; copying takes a reference, destruction lets one go.
class CDispatchRef
{
public:
    CDispatchRef() = default;
    explicit CDispatchRef(IDispatchObject* p, bool addRef = true);
    CDispatchRef(const CDispatchRef& o);
    CDispatchRef& operator=(const CDispatchRef& o);
    ~CDispatchRef();
    IDispatchObject* Get() const { return m_p; }
    IDispatchObject* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    IDispatchObject* m_p = nullptr;
};

// Our own variant: the kind and the one value that kind uses. A by-reference kind points at the
// value of another variant (pRef), which the caller owns until the call returns.
struct VARIANT
{
    VARTYPE vt = VT_EMPTY;
    std::int32_t lVal = 0;  // VT_I2, VT_I4, VT_ERROR, VT_BOOL, VT_UI1 (in range of the kind)
    double dblVal = 0;      // VT_R4, VT_R8
    std::u16string bstrVal; // VT_BSTR
    IDispatchObject* pdispVal = nullptr; // VT_DISPATCH, VT_UNKNOWN: a reference the variant holds
    VARIANT* pRef = nullptr; // VT_BYREF | kind

    VARIANT() = default;
    VARIANT(const VARIANT& o);
    VARIANT& operator=(const VARIANT& o);
    ~VARIANT();
    // Empties the variant and lets its object go.
    void Clear();
    // Holds the object with a reference of its own.
    void SetDispatch(IDispatchObject* p);
};

// What a failed call tells about itself.
struct EXCEPINFO
{
    SCODE scode = 0;
    std::string source;      // UTF-8
    std::string description; // UTF-8
};

// One member of a type: a variable (a property by declaration) or a function.
struct CMemberDesc
{
    std::string name;
    WORD invkind = DISPATCH_METHOD; // for functions
    VARTYPE returnType = VT_EMPTY;
    std::vector<VARTYPE> params;   // a by-reference parameter is VT_PTR
    std::vector<VARTYPE> pointees; // the pointed-to kind of each VT_PTR parameter
};

// The members of one interface: variables first, then functions, each in declaration order.
struct CTypeInfo
{
    std::string name;
    bool bDispatch = true;
    std::vector<CMemberDesc> vars;
    std::vector<CMemberDesc> funcs;
};

class IDispatchObject
{
public:
    virtual ~IDispatchObject() = default;
    void AddRef() { ++m_nRefs; }
    void Release()
    {
        if (--m_nRefs == 0)
            delete this;
    }
    virtual HRESULT GetTypeInfo(CTypeInfo& info) = 0;
    virtual HRESULT GetIDOfName(const std::string& name, DISPID& id) = 0;
    // args in the reverse order of the call, as automation passes them; a by-reference argument
    // is read and written through its pRef.
    virtual HRESULT Invoke(DISPID id, WORD kind, std::vector<VARIANT>& args, VARIANT* result, EXCEPINFO* excep) = 0;

private:
    int m_nRefs = 1;
};

// Makes the object a ProgID names, with one reference for the caller.
HRESULT CreateDispatchFromProgId(const std::string& progId, IDispatchObject** object);
// The interfaces of an introspection file, in file order.
HRESULT LoadTypeLibrary(const std::string& path, std::vector<CTypeInfo>& types);
// Upper bound of one call's wait for the other program.
constexpr int kDispatchCallTimeoutMs = 10000;

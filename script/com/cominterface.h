// One automation object of another program that a script has named: how it comes to hold the
// object, the members its type information gives, the last error as text, and the calls with the
// text conversions of the script side.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch.h"

class CScriptObjectMap;

class CComPropertyInfo
{
public:
    std::string m_strName;
    VARTYPE m_vt = VT_EMPTY; // a property set through a pointer: the pointee | VT_BYREF
};

class CComMethodInfo
{
public:
    std::string m_strName;
    std::vector<VARTYPE> m_params; // a pointer parameter: the pointee | VT_BYREF
};

// One argument of a call; by-reference arguments point into its storage, so it lives until
// the call has returned and its value was read back.
class CComArgument
{
public:
    VARTYPE m_vt = VT_EMPTY;
    std::string m_strText;
    int m_bVariable = 0;  // the text names a script variable or object whose value comes back
    VARIANT m_storage;    // what a by-reference argument points at
};

// The kind a typed prefix ("&LONG(" ...) names and the text between its first "(" and the last
// byte; kind 0 and the whole text for any other "&" text.
VARTYPE ParseTypedArgument(const std::string& text, std::string& inner);
// True when the text begins with one of the typed prefixes.
bool HasTypedPrefix(const std::string& text);
// Whether an argument's value is the script's own text (raw as written, its quotes or a typed
// prefix's quotes taken off) and not what an expansion made: only such a text may name a
// variable to write back or an object to pass.
bool IsScriptOwnArgument(const std::string& raw, const std::string& value);

class CInterface
{
public:
    CInterface();
    ~CInterface();
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    int CreateControl(const std::string& progId);
    int CreateControlObject();
    int CreateComFromProgId(const std::string& progId);
    int CreateComObject();
    int AttachDispatch(IDispatchObject* pDispatch, bool addRef);
    void AddRef();
    int ReleaseObject();
    void ReleaseDispatch();
    int LoadTypeInfo(const CTypeInfo& info);
    int OnLoadtlb(const std::string& objectName, const std::string& progId, const std::string& interfaceName,
                  const std::string& typeLibraryPath);
    void SetLastError(HRESULT hr, const EXCEPINFO* excep = nullptr);
    void ClearLastError();
    void ClearResult();
    int GetVariableCount() const { return static_cast<int>(m_byRefValues.size()); }
    void GetVariableAt(int index, std::string& name, std::string& text) const;

    int GetProperty(const std::string& member);
    int PutProperty(const std::string& text);
    int Invoke(WORD kind, const std::string& name, const std::string& valueText, VARIANT* value = nullptr);
    int CallMethod(const std::string& callText, const std::vector<std::string>& args);
    // ownTexts[i]: argument i is the script's own text (IsScriptOwnArgument).
    int CallMethod(const std::string& callText, const std::vector<std::string>& args,
                   const std::vector<bool>& ownTexts);
    // Writes the text of the value; 1 when it is not empty.
    int VariantToText(const VARIANT& v, std::string& text) const;
    // The prefix rules applied to each argument: texts and kinds, empty texts dropped.
    void ClassifyArguments(const std::vector<std::string>& args, std::vector<std::string>& texts,
                           std::vector<VARTYPE>& kinds) const;
    void FillArgument(CComArgument& arg, VARTYPE kind, const std::string& text, VARIANT& out);

    // The returned objects pass to the caller, which then owns them.
    std::unique_ptr<CInterface> TakeReturnedObject() { return std::move(m_pReturned); }
    std::unique_ptr<CInterface> TakeReturnedByRef(const std::string& text);
    void DiscardReturnedByRef() { m_returnedByRef.clear(); }
    const std::map<std::string, std::string>& ByRefValues() const { return m_byRefValues; }

    int m_bConnected = 0;
    int m_bTypeInfoLoaded = 0;
    int m_bDeclared = 0;
    std::map<std::string, CComMethodInfo> m_methods;      // upper-cased names
    std::map<std::string, CComPropertyInfo> m_properties; // upper-cased names
    std::string m_strValue;
    std::string m_strProgId;
    HRESULT m_lastError = 0;
    std::string m_strLastError;
    std::string m_strMethodResult;
    CScriptObjectMap* m_pObjectMap = nullptr; // the calling service's, set before each call
    void* m_pParentWnd = nullptr;
    IDispatchObject* m_pDispatch = nullptr;
    int m_nExtraRefs = 0;

private:
    int AfterConnect(bool walkTypes);
    void AddProperty(const std::string& name, VARTYPE vt);
    // A new object for a dispatch that a call handed back, or null when it cannot attach.
    std::unique_ptr<CInterface> AdoptReturned(IDispatchObject* p);
    int ConvertResult(const VARIANT& result);

    std::unique_ptr<CInterface> m_pReturned;
    std::map<std::string, std::unique_ptr<CInterface>> m_returnedByRef;
    std::map<std::string, std::string> m_byRefValues;
};

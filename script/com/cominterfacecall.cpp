// Property reads and writes and method calls on an automation object: every value crosses as
// text, typed by a prefix, by the member's declared kinds, or by the untyped rule.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/interp/commandargs.h"
#include "script/dollar/dollarcall.h"
#include "platform/sjis.h"
#include "script/com/cominterface.h"
#include "script/com/scriptobjectmap.h"
#include "script/interp/scripttext.h"
#include "settings/strutil.h"

namespace {

struct CTypedPrefix
{
    // The bracket is part of the text, so "&LONG" without one is no prefix, and no entry can be
    // the beginning of another; the order of the table does not matter.
    const char* text;
    VARTYPE vt;
};

// The bit 0x4000 in the P forms is VT_BYREF: "&PLONG(" gives 0x4003, VT_BYREF | VT_I4. "&STR(" and
// "&BSTR(" share kind 8 but stay two entries, which IsOwnText tells apart by address.
constexpr CTypedPrefix kPrefixes[] = {
    {"&STR(", 8},         {"&UCHAR(", 17},      {"&SHORT(", 2},        {"&LONG(", 3},
    {"&FLOAT(", 4},       {"&DOUBLE(", 5},      {"&BOOL(", 11},        {"&SCODE(", 10},
    {"&CY(", 6},          {"&DATE(", 7},        {"&BSTR(", 8},         {"&UNKNOWN(", 13},
    {"&DISPATCH(", 9},    {"&VARIANT(", 12},    {"&PUCHAR(", 0x4011},  {"&PSHORT(", 0x4002},
    {"&PLONG(", 0x4003},  {"&PFLOAT(", 0x4004}, {"&PDOUBLE(", 0x4005}, {"&PBOOL(", 0x400B},
    {"&PSCODE(", 0x400A}, {"&PCY(", 0x4006},    {"&PDATE(", 0x4007},   {"&PBSTR(", 0x4008},
    {"&PUNKNOWN(", 0x400D}, {"&PDISPATCH(", 0x4009}, {"&PVARIANT(", 0x400C},
};

const CTypedPrefix* FindPrefix(const std::string& text)
{
    for (const CTypedPrefix& p : kPrefixes) {
        const std::size_t n = std::strlen(p.text);
        // Case is ignored, so "&long(5)" finds the same entry as "&LONG(5)".
        if (text.size() >= n && EqualNoCase(text.substr(0, n), p.text))
            return &p;
    }
    return nullptr;
}

// The C library's decimal reader on a 32-bit long: blanks, a sign, digits up to the first
// other byte, and a number out of range saturated, not wrapped.
std::int32_t ReadLong(const std::string& text)
{
    // Where long has 64 bits, strtol reads 4294967297 whole; the clamp makes it 2147483647, where
    // a bare cast would leave 1.
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

std::int32_t ReadBool(const std::string& text)
{
    const std::int32_t v = ReadLong(text);
    // A value beyond 16 bits counts as 1 instead of being cut: 65536 cut to 16 bits would be 0 and
    // turn true into false. Values in range pass unchanged, so 2 stays 2 and -1 stays -1.
    return (v < -32768 || v > 32767) ? 1 : static_cast<std::int16_t>(v);
}

std::int32_t ReadByte(const std::string& text)
{
    // The cast keeps the low eight bits first, so 321 becomes 65; what is then 128 or more becomes
    // 0, as 200 does.
    const std::uint8_t b = static_cast<std::uint8_t>(ReadLong(text));
    return b >= 128 ? 0 : b;
}

std::u16string ToWide(const std::string& sjis)
{
    return SjisToQString(sjis).toStdU16String();
}

std::string FromWide(const std::u16string& wide)
{
    return QStringToSjis(QString::fromStdU16String(wide));
}

std::string Format(const char* format, long v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::string FormatDouble(double v)
{
    // "%f" writes the largest double with 309 digits before the point and six after it, which fits
    // here with sign and end byte.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

void SetUntyped(VARIANT& v, const std::string& text)
{
    // The untyped rule: what IsDigitsText accepts goes as a 32-bit number, saturated by ReadLong,
    // and all other text as a string.
    if (IsDigitsText(text)) {
        v.vt = VT_I4;
        v.lVal = ReadLong(text);
    } else {
        v.vt = VT_BSTR;
        v.bstrVal = ToWide(text);
    }
}

// Whether the text is the script's own and not what an expansion made of it: a value that came
// from IRC text must not name a variable or an object.
bool IsOwnText(const std::string& raw, const std::string& value)
{
    // Three forms count as own: the raw text itself, the raw text without its quotes, and the same
    // prefix around the same inner text. For raw "&PLONG(%n)" and value "&PLONG(5)" the inner
    // texts differ, so the argument is not own.
    if (raw == value)
        return true;
    std::string stripped;
    CCommandArgs::StripQuotes(raw, stripped);
    if (stripped == value)
        return true;
    std::string rawInner, valueInner;
    const CTypedPrefix* a = FindPrefix(raw);
    const CTypedPrefix* b = FindPrefix(value);
    // Comparing the entries, not the kinds, keeps "&STR(" from matching "&BSTR(".
    if (!a || a != b)
        return false;
    ParseTypedArgument(raw, rawInner);
    ParseTypedArgument(value, valueInner);
    CCommandArgs::StripQuotes(rawInner, stripped);
    return rawInner == valueInner || stripped == valueInner;
}

} // namespace

bool HasTypedPrefix(const std::string& text)
{
    return FindPrefix(text) != nullptr;
}

bool IsScriptOwnArgument(const std::string& raw, const std::string& value)
{
    return IsOwnText(raw, value);
}

VARTYPE ParseTypedArgument(const std::string& text, std::string& inner)
{
    const CTypedPrefix* p = FindPrefix(text);
    if (!p) {
        inner = text;
        return 0;
    }
    // A prefix matched, so an opening bracket is certain. The end is the last closing bracket:
    // "&STR(f(x))" gives "f(x)" and "&LONG(5)x" gives "5". Without a closing bracket the rest of
    // the text is taken, so "&LONG(5" also gives "5".
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    inner = (close != std::string::npos && close > open) ? text.substr(open + 1, close - open - 1)
                                                          : text.substr(open + 1);
    return p->vt;
}

void CInterface::FillArgument(CComArgument& arg, VARTYPE kind, const std::string& text, VARIANT& out)
{
    out.Clear();
    // By-value kinds fill out and return. By-reference kinds fill this cell and break to the end,
    // where out is pointed at it; a new kind must follow one of the two ways.
    VARIANT& cell = arg.m_storage;
    switch (kind) {
    case 0:
        SetUntyped(out, text);
        return;
    case VT_I2:
        out.vt = VT_I2;
        // The low 16 bits are kept, so 40000 arrives as -25536.
        out.lVal = static_cast<std::int16_t>(ReadLong(text));
        return;
    case VT_I4:
    case VT_ERROR:
        out.vt = kind;
        out.lVal = ReadLong(text);
        return;
    case VT_R4:
    case VT_R8:
        // A float is sent as a double too; VT_R4 is never set by this method.
        out.vt = VT_R8;
        out.dblVal = std::strtod(text.c_str(), nullptr);
        return;
    case VT_BSTR:
        out.vt = VT_BSTR;
        out.bstrVal = ToWide(text);
        return;
    case VT_BOOL:
        out.vt = VT_BOOL;
        out.lVal = ReadBool(text);
        return;
    case VT_UI1:
        out.vt = VT_UI1;
        out.lVal = ReadByte(text);
        return;
    case VT_BYREF | VT_I2:
        cell.vt = VT_I2;
        cell.lVal = static_cast<std::int16_t>(ReadLong(text));
        break;
    case VT_BYREF | VT_I4:
    case VT_BYREF | VT_ERROR:
        // Taking off the flag gives the cell the kind the reference promises: 0x4003 leaves 3,
        // VT_I4.
        cell.vt = static_cast<VARTYPE>(kind & ~VT_BYREF);
        cell.lVal = ReadLong(text);
        break;
    case VT_BYREF | VT_R4:
    case VT_BYREF | VT_R8:
        cell.vt = VT_R8;
        cell.dblVal = std::strtod(text.c_str(), nullptr);
        // The cell holds a double, so the kind of the reference is changed to match before the
        // shared end uses it. CallMethod has a case of its own for arguments that must stay
        // VT_BYREF | VT_R4.
        kind = VT_BYREF | VT_R8;
        break;
    case VT_BYREF | VT_BSTR:
        cell.vt = VT_BSTR;
        cell.bstrVal = ToWide(text);
        break;
    case VT_BYREF | VT_BOOL:
        cell.vt = VT_BOOL;
        cell.lVal = ReadBool(text);
        break;
    case VT_BYREF | VT_UI1:
        cell.vt = VT_UI1;
        cell.lVal = ReadByte(text);
        break;
    case VT_BYREF | VT_VARIANT:
        // The callee gets a reference to a variant that starts as a string; the untyped rule is
        // not asked, so "12" stays text here.
        cell.vt = VT_BSTR;
        cell.bstrVal = ToWide(text);
        break;
    case VT_BYREF | VT_CY:
    case VT_BYREF | VT_DATE:
    case VT_BYREF | VT_DISPATCH:
    case VT_BYREF | VT_UNKNOWN:
        out.vt = kind; // a null reference
        return;
    default:
        // The text is dropped. By-value dates, currencies and objects end here, as does the 0xFFFF
        // mark of ClassifyArguments.
        out.vt = kind; // the kind with no value
        return;
    }
    out.vt = kind;
    out.pRef = &cell;
}

int CInterface::VariantToText(const VARIANT& v, std::string& text) const
{
    // Serves method results and by-reference variants, while ConvertResult serves property reads.
    // They differ for booleans: -1 is "TRUE" here and "-1" there.
    switch (v.vt) {
    case VT_I2:
        text = Format("%d", static_cast<std::int16_t>(v.lVal));
        break;
    case VT_I4:
        text = Format("%ld", v.lVal);
        break;
    case VT_R4:
    case VT_R8:
        text = FormatDouble(v.dblVal);
        break;
    case VT_BSTR:
        text = FromWide(v.bstrVal);
        break;
    case VT_DISPATCH:
        // Only the placeholder name is written; the caller has to take over the object itself, as
        // CallMethod does with AdoptReturned.
        text = kReturnedObjectName;
        break;
    case VT_ERROR:
        text = Format("%d", v.lVal);
        break;
    case VT_BOOL:
        text = static_cast<std::int16_t>(v.lVal) ? "TRUE" : "FALSE";
        break;
    case VT_UNKNOWN:
        text = "UNKNOWN";
        break;
    case VT_UI1:
        text = Format("%d", static_cast<std::uint8_t>(v.lVal));
        break;
    default:
        text.clear();
        break;
    }
    // 0 means no text, not a failure: an empty string gives it just as a kind without a text form
    // does.
    return text.empty() ? 0 : 1;
}

int CInterface::ConvertResult(const VARIANT& result)
{
    // 1 means the kind is known, even where it has no text and the value is cleared. Another kind
    // gives 0 and leaves m_strValue as it was.
    switch (result.vt) {
    case VT_EMPTY:
    case VT_CY:
    case VT_DATE:
    case VT_UNKNOWN:
        m_strValue.clear();
        return 1;
    case VT_I2:
    case VT_BOOL:
        m_strValue = Format("%d", static_cast<std::int16_t>(result.lVal));
        return 1;
    case VT_I4:
    case VT_ERROR:
        m_strValue = Format("%ld", result.lVal);
        return 1;
    case VT_R4:
    case VT_R8:
        m_strValue = FormatDouble(result.dblVal);
        return 1;
    case VT_BSTR:
        m_strValue = FromWide(result.bstrVal);
        return 1;
    case VT_VARIANT:
        VariantToText(result, m_strValue);
        return 1;
    case VT_UI1:
        m_strValue = Format("%d", static_cast<std::uint8_t>(result.lVal));
        return 1;
    case VT_DISPATCH:
        m_strValue = kReturnedObjectName;
        // The object waits in m_pReturned until TakeReturnedObject. AdoptReturned can give null,
        // so the pointer taken may be null although the value shows the placeholder name.
        m_pReturned = AdoptReturned(result.pdispVal);
        return 1;
    default:
        return 0;
    }
}

int CInterface::GetProperty(const std::string& member)
{
    if (!m_bConnected || !m_pDispatch)
        return 0;
    ClearResult();
    const std::string name = TrimScriptText(member);
    // Only a plain member name is read: "Cells(1)" or "Font.Size" returns 0 before the object is
    // asked for anything.
    if (name.find_first_of(".()&") != std::string::npos)
        return 0;
    // ConvertResult leaves the value alone for a kind it does not know, so an old text must go
    // first.
    m_strValue.clear();
    return Invoke(DISPATCH_PROPERTYGET, name, std::string());
}

int CInterface::PutProperty(const std::string& text)
{
    if (!m_bConnected || !m_pDispatch)
        return 0;
    ClearResult();
    const std::string whole = TrimScriptText(text);
    // The first "=" divides, so "Caption=a=b" sets Caption to "a=b". Without one, the whole text
    // is the name and the value is empty.
    const std::size_t eq = whole.find('=');
    const std::string name = TrimScriptText(whole.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : TrimScriptText(whole.substr(eq + 1));
    // Kept as the script wrote it, before an undeclared property loses its prefix below.
    m_strValue = value;
    const auto known = m_properties.find(MbMakeUpper(name));
    // A property declared as an object is set by reference; the other kinds, and undeclared names,
    // use a plain put.
    const WORD kind =
        (known != m_properties.end() && known->second.m_vt == VT_DISPATCH) ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    VARTYPE vt = 0;
    if (known != m_properties.end()) {
        // The declared kind decides for a known property. An unknown one needs a value that begins
        // with "&"; if that is no typed prefix, the kind is 0 and FillArgument uses the untyped
        // rule.
        vt = known->second.m_vt;
    } else {
        if (value.empty() || value[0] != '&')
            return 0;
        std::string inner;
        vt = ParseTypedArgument(value, inner);
        value = inner;
    }
    CComArgument arg;
    VARIANT v;
    if (vt == VT_VARIANT || vt == (VT_BYREF | VT_VARIANT)) {
        std::string inner;
        // A variant takes its kind from the value: "&LONG(5)" puts a VT_I4 of 5, and a text
        // without a prefix follows the untyped rule.
        const VARTYPE typed = ParseTypedArgument(value, inner);
        VARIANT plain;
        if (typed)
            FillArgument(arg, typed, inner, plain);
        else
            SetUntyped(plain, value);
        if (vt == VT_VARIANT) {
            v = plain;
        } else {
            arg.m_storage = plain;
            v.vt = vt;
            v.pRef = &arg.m_storage;
        }
    } else if (vt == VT_DISPATCH) {
        // An object property takes the named object of the service.
        CInterface* object = m_pObjectMap ? m_pObjectMap->Lookup(value) : nullptr;
        // A name the map lacks, an object that is not connected and a missing map all put a null
        // dispatch; the call is still made.
        v.SetDispatch(object && object->m_bConnected ? object->m_pDispatch : nullptr);
    } else {
        FillArgument(arg, vt, value, v);
    }
    return Invoke(kind, name, m_strValue, &v);
}

int CInterface::Invoke(WORD kind, const std::string& name, const std::string&, VARIANT* value)
{
    if (!m_pDispatch)
        return 0;
    DISPID id = 0;
    HRESULT hr = m_pDispatch->GetIDOfName(name, id);
    if (hr != S_OK) {
        ClearResult();
        SetLastError(hr);
        return 0;
    }
    std::vector<VARIANT> args;
    // Only a put carries an argument; a read sends an empty list.
    if (value && (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
        args.push_back(*value);
    VARIANT result;
    EXCEPINFO excep;
    hr = m_pDispatch->Invoke(id, kind, args, &result, &excep);
    if (hr != S_OK) {
        ClearResult();
        SetLastError(hr, &excep);
        return 0;
    }
    // A put has no result to convert, so m_strValue still holds the text that PutProperty stored.
    if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        return 1;
    return ConvertResult(result);
}

void CInterface::ClassifyArguments(const std::vector<std::string>& args, std::vector<std::string>& texts,
                                   std::vector<VARTYPE>& kinds) const
{
    texts.clear();
    kinds.clear();
    // Dropping empty texts shifts the positions: "a", "", "b" gives two entries. CallMethod
    // therefore drops them itself first, to keep its flags in step.
    for (const std::string& a : args) {
        if (a.empty())
            continue;
        if (a[0] == '&') {
            std::string inner;
            // "&PLONG(%n)" gives kind 0x4003 and the text "%n"; "&obj" gives kind 0 and stays
            // whole.
            kinds.push_back(ParseTypedArgument(a, inner));
            texts.push_back(inner);
        } else if (a == " ") {
            // A single blank keeps its place in the argument list under a mark of its own.
            // CallMethod passes the mark on unless a declared kind replaces it.
            kinds.push_back(0xFFFF);
            texts.push_back(a);
        } else {
            kinds.push_back(0);
            texts.push_back(a);
        }
    }
}

int CInterface::CallMethod(const std::string& callText, const std::vector<std::string>& args)
{
    // Marks each argument as the script's own text, so any of them may name a variable or an
    // object. A caller with expanded values needs the other overload.
    return CallMethod(callText, args, std::vector<bool>(args.size(), true));
}

int CInterface::CallMethod(const std::string& callText, const std::vector<std::string>& args,
                           const std::vector<bool>& ownTexts)
{
    if (!m_bConnected || !m_pDispatch)
        return 0;
    // What the last call left is dropped before the text is checked, so a call refused below for
    // lack of brackets leaves no old results. A call without a connection returns before this.
    m_strMethodResult.clear();
    ClearResult();
    m_byRefValues.clear();
    m_returnedByRef.clear();
    const std::string call = TrimScriptText(callText);
    const std::size_t open = call.find('(');
    // "Quit()" is a call, a bare "Quit" is not.
    if (open == std::string::npos && call.find(')') == std::string::npos)
        return 0;
    const std::string name = TrimScriptText(call.substr(0, open));

    // The dropped empty texts take their flags with them.
    std::vector<std::string> nonEmpty;
    std::vector<bool> own;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].empty())
            continue;
        nonEmpty.push_back(args[i]);
        // An argument without a flag counts as not own, so a short list can only withhold the
        // right to name variables.
        own.push_back(i < ownTexts.size() && ownTexts[i]);
    }
    std::vector<std::string> texts;
    std::vector<VARTYPE> classified;
    ClassifyArguments(nonEmpty, texts, classified);
    // The kinds from the prefixes are kept beside the declared ones, because the VT_VARIANT case
    // below asks whether a prefix was written.
    std::vector<VARTYPE> kinds = classified;
    const auto declared = m_methods.find(MbMakeUpper(name));
    // Declared kinds win by position; arguments beyond the declared ones keep the kind of their
    // prefix.
    if (declared != m_methods.end())
        for (std::size_t i = 0; i < kinds.size() && i < declared->second.m_params.size(); ++i)
            kinds[i] = declared->second.m_params[i];

    const std::size_t n = texts.size();
    // The records are allocated one by one because the slots point into them; growing the vector
    // moves only the pointers.
    std::vector<std::unique_ptr<CComArgument>> records;
    std::vector<VARIANT> params(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto rec = std::make_unique<CComArgument>();
        rec->m_strText = texts[i];
        rec->m_vt = kinds[i];
        // Automation takes the arguments last first: of three, argument 0 goes to params[2]. The
        // loop that reads the values back uses the same index.
        VARIANT& slot = params[n - 1 - i];
        const std::string& text = texts[i];
        const bool names = own[i] && !text.empty() && (text[0] == '&' || text[0] == '%');
        if (names) {
            // The name stands as its own value until something is read back, so an argument passed
            // by value, or a kind with no text form, leaves the name here.
            m_byRefValues[text] = text;
            rec->m_bVariable = 1;
        }
        switch (kinds[i]) {
        case VT_DISPATCH: {
            // Only an own text that begins with "&" is looked up; anything else passes a null
            // object.
            CInterface* object = (names && text[0] == '&' && m_pObjectMap) ? m_pObjectMap->Lookup(text) : nullptr;
            slot.SetDispatch(object ? object->m_pDispatch : nullptr);
            break;
        }
        case VT_BYREF | VT_DISPATCH:
            if (names && text[0] == '&') {
                CInterface* object = m_pObjectMap ? m_pObjectMap->Lookup(text) : nullptr;
                // An unknown name still gets a valid reference, to a cell with a null object, so
                // the callee can store one there.
                rec->m_storage.SetDispatch(object ? object->m_pDispatch : nullptr);
                slot.vt = kinds[i];
                slot.pRef = &rec->m_storage;
            } else {
                slot.vt = kinds[i]; // a null reference
            }
            break;
        // FillArgument would turn this into a double; the callee must find the float reference it
        // was promised, so the cell is filled here.
        case VT_BYREF | VT_R4:
            rec->m_storage.vt = VT_R4;
            rec->m_storage.dblVal = static_cast<float>(std::strtod(text.c_str(), nullptr));
            slot.vt = kinds[i];
            slot.pRef = &rec->m_storage;
            break;
        case VT_VARIANT:
            // An unprefixed text goes to a variant parameter as a string, so "12" is not turned
            // into a number here.
            if (classified[i] == 0) {
                slot.vt = VT_BSTR;
                slot.bstrVal = ToWide(text);
            } else {
                std::string inner;
                // The outer prefix is already off. For "&VARIANT(&PLONG(%n))" the text is
                // "&PLONG(%n)", which gives kind 0x4003 and "%n"; the variable is then entered
                // under "%n", so that the value comes back to that name.
                const VARTYPE typed = ParseTypedArgument(text, inner);
                if (typed) {
                    if (own[i] && !inner.empty() && inner[0] == '%') {
                        m_byRefValues[inner] = inner;
                        rec->m_bVariable = 1;
                        rec->m_strText = inner;
                    }
                    FillArgument(*rec, typed, inner, slot);
                } else {
                    SetUntyped(slot, text);
                }
            }
            break;
        case 0xFFFF:
            slot.vt = 0xFFFF;
            break;
        default:
            FillArgument(*rec, kinds[i], text, slot);
            break;
        }
        records.push_back(std::move(rec));
    }

    DISPID id = 0;
    HRESULT hr = m_pDispatch->GetIDOfName(name, id);
    if (hr != S_OK) {
        SetLastError(hr);
        return 0;
    }
    VARIANT result;
    EXCEPINFO excep;
    hr = m_pDispatch->Invoke(id, DISPATCH_METHOD, params, &result, &excep);

    // What the callee left in the by-reference cells, for the arguments the script named.
    for (std::size_t i = 0; i < n; ++i) {
        CComArgument& rec = *records[i];
        const VARIANT& slot = params[n - 1 - i];
        if (!(slot.vt & VT_BYREF) || !rec.m_bVariable)
            continue;
        const VARIANT& cell = rec.m_storage;
        std::string text;
        bool has = true;
        // The kind of the reference decides, not that of the cell. A boolean comes back as a
        // number, "-1" for true, unlike a method result.
        switch (slot.vt) {
        case VT_BYREF | VT_BSTR: text = FromWide(cell.bstrVal); break;
        case VT_BYREF | VT_I2: text = Format("%d", static_cast<std::int16_t>(cell.lVal)); break;
        case VT_BYREF | VT_I4: text = Format("%ld", cell.lVal); break;
        case VT_BYREF | VT_R4:
        case VT_BYREF | VT_R8: text = FormatDouble(cell.dblVal); break;
        case VT_BYREF | VT_ERROR: text = Format("%d", cell.lVal); break;
        case VT_BYREF | VT_BOOL: text = Format("%d", static_cast<std::int16_t>(cell.lVal)); break;
        case VT_BYREF | VT_UI1: text = Format("%d", static_cast<std::uint8_t>(cell.lVal)); break;
        case VT_BYREF | VT_DISPATCH:
            // An "&" name receives a new object, kept in m_returnedByRef under that name for
            // TakeReturnedByRef; a null one gives an empty text and no entry. A "%" name cannot
            // hold an object and keeps its own text.
            if (rec.m_strText[0] == '&') {
                std::unique_ptr<CInterface> object = slot.pRef ? AdoptReturned(cell.pdispVal) : nullptr;
                text = object ? kReturnedObjectName : "";
                if (object)
                    m_returnedByRef[rec.m_strText] = std::move(object);
            } else {
                text = rec.m_strText;
            }
            break;
        case VT_BYREF | VT_VARIANT: VariantToText(cell, text); break;
        default: has = false; break;
        }
        if (has)
            m_byRefValues[rec.m_strText] = text;
    }
    // The references in params point into the records, so they may go only after the last cell was
    // read.
    records.clear();

    // The result too is taken before hr is tested. VT_EMPTY leaves the method result empty, as it
    // was cleared at the start.
    if (result.vt != VT_EMPTY) {
        VariantToText(result, m_strMethodResult);
        if (m_strMethodResult == kReturnedObjectName)
            m_pReturned = AdoptReturned(result.pdispVal);
    }
    if (hr != S_OK) {
        SetLastError(hr, &excep);
        return 0;
    }
    return 1;
}

// What the $-function bodies share: one call with its evaluated arguments, the argument tests
// every family uses, and the family tables the evaluator joins into its one look-up.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

class CCommandContext;
class CScriptHost;

struct CDollarCall
{
    CCommandContext& context;
    CStringArray args;   // the values, one per argument
    std::string& out;
    // The arguments as written, before expansion; empty when the text had nothing to expand.
    CStringArray raw;

    std::size_t Count() const { return args.size(); }
    const std::string& Raw(std::size_t i) const { return raw.empty() ? args[i] : raw[i]; }
    // The argument trimmed of blanks, tabs and line ends.
    std::string Trimmed(std::size_t i) const;
    CScriptHost* Host() const;
    const std::string& Service() const;
};

// A body: 1 with the result in out, 0 refused (the call stays as written), or a status that
// ends the line (285, 318, 319) or leaves the token (257).
using DollarBody = int (*)(CDollarCall& call);
using DollarEntry = std::pair<const char*, DollarBody>;

// Hash look-up of $-names ignoring the case of single-byte letters (trail bytes compare as
// they are), straight on the token's bytes.
struct CDollarNameHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
};
struct CDollarNameEqual
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Only the bytes 0 to 9, the empty text included.
bool IsDigitsText(const std::string& text);
// The reverse name of the connection's own address, looked up once per connection.
std::string DollarOwnHostName(CScriptHost& host);
// Look-ups on a worker thread, waited for lookUp.waitMs at most.
bool DollarHostByName(CScriptHost& host, const std::string& name, std::string& dotted);
bool DollarHostByAddress(CScriptHost& host, const std::string& dotted, std::string& name);

// The families, each in catalogue order.
const std::vector<DollarEntry>& DollarTextFunctions();
const std::vector<DollarEntry>& DollarResultFunctions();
const std::vector<DollarEntry>& DollarWindowFunctions();
const std::vector<DollarEntry>& DollarServiceFunctions();
const std::vector<DollarEntry>& DollarFileFunctions();
const std::vector<DollarEntry>& DollarConvertFunctions();

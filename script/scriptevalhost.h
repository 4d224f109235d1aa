// What the script tables need of the document that owns them: the expansion of a text's
// $-forms and variables without running a statement. The document implements it.
#pragma once

#include <string>

#include "platform/wintypes.h"
#include "script/scriptlexer.h"

class CScriptEvalHost
{
public:
    virtual ~CScriptEvalHost() = default;
    // Expands text for the service into expanded (and the raw tokens with their values, each
    // list of its own type so that the two cannot be swapped); returns the interpreter status
    // of the expansion.
    virtual int EvaluateText(const std::string& text, std::string& expanded, CRawTokens& rawTokens,
                             CTokenValues& values, const std::string& service) = 0;
};

// What the script tables need of the document that owns them: the expansion of a text's
// $-forms and variables without running a statement. The document implements it.
#pragma once

#include <string>

#include "platform/nestedloop.h"
#include "platform/wintypes.h"
#include "script/interp/scriptlexer.h"

class CScriptEvalHost
{
public:
    CScriptEvalHost() = default;
    virtual ~CScriptEvalHost() = default;
    CScriptEvalHost(const CScriptEvalHost&) = delete;
    CScriptEvalHost& operator=(const CScriptEvalHost&) = delete;

    // Whether the host still lives, for whoever keeps a pointer to it across a nested loop (an
    // evaluation may show a dialog or wait, and the document go meanwhile).
    CLifeRef HostLife() const { return CLifeRef(m_life); }
    // Expands text for the service into expanded (and the raw tokens with their values, each
    // list of its own type so that the two cannot be swapped); returns the interpreter status
    // of the expansion.
    virtual int EvaluateText(const std::string& text, std::string& expanded, CRawTokens& rawTokens,
                             CTokenValues& values, const std::string& service) = 0;

private:
    CLifeToken m_life;
};

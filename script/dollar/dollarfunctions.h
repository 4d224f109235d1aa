// The $-function evaluator of the argument expansion.
#pragma once

#include <string>

class CCommandContext;

// 1 with the value; 285, 318 or 319 ends the line; anything else leaves the token as written.
int EvalDollarFunction(CCommandContext& context, const std::string& token, std::string& value);

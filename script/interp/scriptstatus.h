// The interpreter's status codes; the command codes 258-355 share this number space.
#pragma once

enum : int {
    SCRIPT_NO_TOKEN = -1,          // no more tokens or arguments
    SCRIPT_OK = 256,
    SCRIPT_ERROR = 257,
    SCRIPT_NOT_COMMAND = 261,      // also what the lexer answers for every token it reads
    SCRIPT_UNKNOWN_COMMAND = 281,
    SCRIPT_LOOP_LIMIT = 285,
    SCRIPT_HALT = 318,
    SCRIPT_END = 319,
    SCRIPT_RETURN = 345,
    SCRIPT_TOKEN_WORD = 500,       // the first argument of a statement
};

// How deep script text may nest: script functions calling each other in a run, forms inside
// forms on a thread ($-calls, subscripts, object forms), submenus, included access groups. A
// line nested deeper stops with 257 instead of exhausting memory or the stack.
inline constexpr int kMaxCallDepth = 256;

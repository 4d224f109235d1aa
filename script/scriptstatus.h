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

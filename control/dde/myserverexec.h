// What the execute topics' files share: the "filename=" form that names a file in place of the
// fields.
#pragma once

#include <string>

#include "settings/strutil.h"

namespace myserverexec {

inline bool Contains(const std::string& text, const char* what)
{
    return MbFind(text, what) != std::string::npos;
}

// The text after the first "=" of a "filename=" form.
inline std::string PathAfterEquals(const std::string& text)
{
    const std::size_t eq = text.find('=');
    return eq == std::string::npos ? std::string() : text.substr(eq + 1);
}

}  // namespace myserverexec

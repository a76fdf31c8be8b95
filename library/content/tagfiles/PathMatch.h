// The two text matches of the tag file code: a path's suffix, and a pattern
// with "?" for any byte. Both fold A-Z to a-z and nothing else.
#pragma once

namespace dapplex {

// True when the last bytes of `path` are `suffix`; false for a shorter path
// or a null argument.
bool PathEndsWith(const char* path, const char* suffix);

// `text` against `pattern`, byte by byte; "?" in the pattern matches any
// byte. The whole text must match unless `prefix` is set, when the text need
// only begin with the pattern. An empty pattern matches an empty text, or any
// text with `prefix`.
bool WildcardMatch(const char* text, const char* pattern, bool prefix);

} // namespace dapplex

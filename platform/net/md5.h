#pragma once
// The MD5 digest (RFC 1321) of a file, by which an uploaded zip and its downloaded copy are
// compared. Only the equality of two digests is ever used.
#include <string>

namespace net {

// The digest of the file's bytes as 32 lower-case hexadecimal digits, read in blocks so that a
// file of any size costs a fixed amount of memory. A file that cannot be opened or read to its
// end gives an empty text, which equals no digest of a real file: a missing or unreadable
// check file is a mismatch, never a match and never an error of its own.
std::string MD5(const std::string& fileName);

}  // namespace net

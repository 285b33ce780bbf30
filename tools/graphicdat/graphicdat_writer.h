// Writes graphic.dat from a readable source, one record a line:
//
//   name flags file anime priority render x y scale colour centreX centreY
//
// separated by blanks; "-" stands for an empty file or anime name; numbers
// are decimal or 0x hexadecimal. Blank lines and lines that begin with "//"
// are skipped. Records keep their source order inside their bucket.
#pragma once
#include <string>

namespace graphicdat {

// False with the line and the reason for a record that cannot be stored (a
// name over 32 bytes or beginning with byte 0xFF, a missing field, a bucket
// of more than 65535 records).
bool Build(const std::string& source, bool scramble, std::string* file, std::string* error);

}  // namespace graphicdat

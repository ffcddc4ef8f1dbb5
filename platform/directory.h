// Directories and full path names: the current directory and the resolution of a name
// against it (what GetFullPathName, SetCurrentDirectory and GetCurrentDirectory do on Windows).
#pragma once

#include <string>

namespace orv::platform {

// The process's current directory as an absolute path; false when the OS cannot say.
bool CurrentDirectory(std::string *path);

// Makes path the process's current directory; false when the OS refuses.
bool ChangeDirectory(const char *path);

// True when path names a directory that the process could make current (it exists,
// is a directory and may be searched). Does not change the current directory.
bool CanEnterDirectory(const char *path);

// The full form of a name, resolved against the current directory without touching
// the file system beyond asking for that directory: "." and ".." parts and repeated
// separators are folded, a trailing separator is kept. The name need not exist.
// False for an empty name and for a name that cannot be resolved here: on POSIX a
// Windows-form name (a drive letter and colon, or a leading backslash).
bool FullPathName(const char *name, std::string *full);

}  // namespace orv::platform

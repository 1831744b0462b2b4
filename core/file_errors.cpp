/*
 * Converts errno values into the run-time error numbers the core returns, and builds the
 * parenthesised reason text that ends a result line. systemReason looks the reason up in the main
 * message table msgMain and falls back to the system's own text when there is no entry.
 * errorReason goes the other way: it picks a representative errno for a run-time error number and
 * reuses systemReason. The overloads taking newPath give a name that passes
 * platform::isHiddenFileName its own message, and errorNumberForPath tells a missing file apart
 * from a missing folder.
 */
#include "core/file_errors.h"

#include "core/file_paths.h"
#include "core/state.h"
#include "platform/hidden_list.h"

#include <cerrno>
#include <cstring>

namespace core {

int errorNumberFromErrno(int err) {
  // Several errno values share one run-time number, so the mapping cannot be reversed exactly;
  // anything not listed becomes the generic path/file access error.
  switch (err) {
    case 0: return 0;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EEXIST:
    case ENOTEMPTY: return kErrFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return kErrPermissionDenied;
    case EXDEV: return kErrDifferentDrive;
    case ENAMETOOLONG:
    case EILSEQ: return kErrBadFileName;
    default: return kErrPathFileAccess;
  }
}

std::string systemReason(int err) {
  int message = 0;
  // The values 142 to 153 are message numbers in msgMain; an errno with no case keeps message 0
  // and goes straight to the system text.
  switch (err) {
    case 0: return {};
    case EACCES:
    case EPERM: message = 142; break;
    case ENOSPC:
    case EDQUOT: message = 143; break;
    case EROFS: message = 144; break;
    case ENOENT: message = 145; break;
    case EEXIST: message = 146; break;
    case ENOTEMPTY: message = 147; break;
    case ENAMETOOLONG: message = 148; break;
    case EBUSY:
    case ETXTBSY: message = 149; break;
    case EXDEV: message = 150; break;
    case ELOOP: message = 151; break;
    case EIO: message = 152; break;
    case ENOTSUP: message = 153; break;
    default: break;
  }
  // An empty entry counts as missing, so a language file without these messages still yields a
  // reason through strerror_r.
  const std::string& text = message ? msgMain(message) : std::string();
  if (!text.empty()) return " (" + text + ")";
  char buf[256];
  // This is the GNU form of strerror_r, which returns a pointer to the text (in buf or static
  // storage), so its result is wrapped directly.
  return " (" + std::string(::strerror_r(err, buf, sizeof buf)) + ")";
}

std::string errorReason(int errorNumber) {
  // Each number is turned back into one errno that leads to the same reason; numbers without a
  // case, such as kErrBadFileName, give an empty reason rather than a wrong one.
  switch (errorNumber) {
    case 0: return {};
    case kErrFileExists: return systemReason(EEXIST);
    case kErrFileNotFound:
    case kErrPathNotFound: return systemReason(ENOENT);
    case kErrDiskFull: return systemReason(ENOSPC);
    case kErrPermissionDenied: return systemReason(EACCES);
    case kErrDifferentDrive: return systemReason(EXDEV);
    default: return {};
  }
}

bool namesHiddenList(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // With no slash the whole path is the last component.
  return platform::isHiddenFileName(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string systemReason(int err, std::string_view newPath) {
  // The special message applies only when the name is refused as taken; if message
  // kMsgHiddenListName is empty, the ordinary EEXIST reason is used.
  if (err == EEXIST && namesHiddenList(newPath)) {
    if (const std::string& text = msgMain(kMsgHiddenListName); !text.empty()) return " (" + text + ")";
  }
  return systemReason(err);
}

std::string errorReason(int errorNumber, std::string_view newPath) {
  return errorNumber == kErrFileExists ? systemReason(EEXIST, newPath) : errorReason(errorNumber);
}

int errorNumberForPath(int err, std::string_view path) {
  // Only ENOENT is refined. For "/a/b/c" the parent "/a/b" is passed to PathExist, and a result of
  // 0 gives kErrPathNotFound. A parent at pos 0 (the root) or no slash at all keeps the plain
  // mapping.
  if (err == ENOENT) {
    const std::string p = withoutTrailingSlashes(path);
    const std::size_t pos = p.rfind('/');
    if (pos != std::string::npos && pos > 0 && PathExist(p.substr(0, pos)) == 0)
      return kErrPathNotFound;
  }
  return errorNumberFromErrno(err);
}

}  // namespace core

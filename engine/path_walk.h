// POSIX: paths walked one part at a time through descriptors, so that each
// part is looked up once, and every symbolic link met on the way is judged
// before it is followed. The file layer (file_posix.cpp) finds sources,
// pages and folders this way only.
//
// Offers
//   - Place: a name in an open folder, the folder reached by a walk;
//   - WalkFolders: each part of a path entered as a folder, from a place's
//     folder, with openat and O_PATH | O_NOFOLLOW;
//   - FindPlace: the links at a place's name followed to what they lead to;
//   - FollowsLink, InProcFs: the rule for links, and the system's own.
//
// The rule, for every link on the way, in the path or in a link's target:
// a link is followed only when it belongs to the user who runs the
// converter or to root, and, when it has more than one name (a hard link
// of it, which another user may have made), only where the folder holding
// it belongs to that user or to root too. A link in procfs (a process's
// open file or folder) is followed by the system: its target may be no
// path at all, and no other user can change it.
#ifndef KESTROVA_ENGINE_PATH_WALK_H_
#define KESTROVA_ENGINE_PATH_WALK_H_

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace kestrova {

// The most symbolic links followed from one path, as the system's limit.
constexpr int kMaxLinks = 40;

// What WalkFolders gives for a link that is not followed, beside 0 and the
// system's errors (which are all positive).
constexpr int kLinkRefused = -1;

// What one lookup found at a name in a folder, a link not followed: its
// status and, for a link, its target, both of the same file.
struct Found {
  bool exists = false;
  struct stat info = {};
  std::string link_target;
};

// A name in a folder and what is there: where a path leads. The folder is
// an open one (O_PATH), closed with the place unless handed over, or one
// the place only borrows: the working folder (AT_FDCWD) or a run's folder.
struct Place {
  explicit Place(int start) : folder(start) {}
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() {
    if (owns_folder) close(folder);
  }
  // Makes fd, an open folder, the place's own, closing the one before if
  // it was.
  void Enter(int fd);
  // Hands the folder over to the caller, who closes it if owned.
  int ReleaseFolder() {
    owns_folder = false;
    return folder;
  }

  int folder;
  bool owns_folder = false;
  std::string name;
  Found found;
  int links = 0;              // followed so far, against kMaxLinks
  bool through_link = false;  // a symbolic link at the name led here
  // The name is a link that the system follows when the file is opened (a
  // link in procfs); found is the link's own.
  bool followed_by_system = false;
};

// "dir/" of "dir/name", "" of "name".
std::string FolderOf(const std::string& path);

// "name" of "dir/name".
std::string NameOf(const std::string& path);

// Enters each part of path in turn as a folder, from place's folder or,
// for a path that begins with "/", from the root: each with openat, O_PATH
// and O_NOFOLLOW, relative to the one before ("." stays, ".." is what the
// system finds from there). A part that is a link is followed by the rule,
// its target walked the same way. 0, the system error, or kLinkRefused;
// where named is set, it gets the length of the start of path that ends
// with the part that failed.
int WalkFolders(std::string_view path, Place* place, size_t* named = nullptr);

// What a place is found for, a source or a page: the statuses of a lookup
// that fails, of a name that can only be a folder (a link's target ending
// in "/") and of a link that is not followed, and whether a link in procfs
// is left to the system to follow (for a source, which is only read) or
// refused as kPageOpenFileLink (for a page, which is never made in procfs).
struct Purpose {
  ConvertStatus failed;
  ConvertStatus folder;
  ConvertStatus link_not_followed;
  bool system_follows_proc_links;
};
constexpr Purpose kSource = {ConvertStatus::kSourceOpenFailed, ConvertStatus::kSourceIsFolder,
                             ConvertStatus::kSourceLinkNotFollowed, true};
constexpr Purpose kPage = {ConvertStatus::kDestinationOpenFailed,
                           ConvertStatus::kDestinationOpenFailed,
                           ConvertStatus::kPageLinkNotFollowed, false};

// Looks at place's name in place's folder and, while it is a symbolic link
// that the rule follows, at what the link leads to, its target's folders
// walked by WalkFolders; place ends at the last name. A name that is empty
// (a path ending in "/") names a folder, and is refused as purpose.folder
// (EISDIR).
ConvertResult FindPlace(const Purpose& purpose, Place* place);

// Whether the link of info, in folder, is followed by the rule above.
bool FollowsLink(const struct stat& info, int folder);

// Whether a file is of the user who runs the converter or of root.
bool OfThisUserOrRoot(uid_t owner);

// Whether folder is in procfs.
bool InProcFs(int folder);

}  // namespace kestrova

#endif  // KESTROVA_ENGINE_PATH_WALK_H_

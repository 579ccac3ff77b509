#pragma once
// Moving a shipping log between a file and a server (either way): every
// carrier and document copied with its own keys into a log that holds no
// document yet, checked, and committed in one step, so the target is either
// the whole copy or as it was.

#include <QString>

namespace nv::localdb {

struct CopyCount {
    int carriers = 0;
    int documents = 0;
};

// `from` and `to` are log locations: a folder (its nvship.ndb), the path of
// a log file, or a server. The target is created or upgraded as the desk's
// initialisation would. nv::Error, the target unchanged, when the source is
// no log, the target already holds documents, or the check finds a row
// missing or a document's numbers differ.
CopyCount CopyLog(const QString &from, const QString &to);

} // namespace nv::localdb

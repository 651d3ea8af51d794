#pragma once

#include <QString>

namespace kestro {

// History, server addresses and user names live in the app's folders: no other local user may
// read them. Folders are 0700, files 0600.

// Makes every file and folder the process creates from now on its owner's alone (umask 077).
// Kestro writes nowhere but its own folders, so this holds for all of them.
void usePrivateFileModes();

// Creates `path` with its missing parents, each new one 0700, and brings `path` itself to 0700
// when it is ours. False, with the reason, when it is not a folder afterwards.
bool makePrivateFolder(const QString& path, QString* reason);

// Brings everything of ours below `root` (and `root`) to 0700 for folders and 0600 for files,
// never following a link and leaving files with other names (hard links) as they are. Answers
// how many entries were changed; a missing root changes none.
int tightenPrivateTree(const QString& root);

} // namespace kestro

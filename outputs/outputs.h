// Output files that survive failures and stop signals: writing all of a
// buffer, replacing a file by a complete new one, and the stop signals that
// end a run at a frame boundary. Used by the front end's outputs and the
// executive's missed-entry list; depends on nothing but the C library.
#pragma once
#include <csignal>
#include <cstddef>
#include <string>
#include <sys/types.h>

// ---- Writing (write_all.cpp) ---------------------------------------------

// Writes all of data through partial writes and EINTR unless the file
// refuses. Once *give_up is set (before or during the write), a reader that
// takes nothing for a second is given up on. Returns the bytes that reached
// the file and leaves errno set when that is fewer than size (EIO for a
// write that took nothing, ETIMEDOUT when it gave up).
size_t write_all(int fd, const void *data, size_t size, const volatile std::sig_atomic_t *give_up = nullptr);

// ---- Replacing a file (replace_file.cpp) -----------------------------------

// Follows symbolic links from path to the file they lead to, which need not
// exist yet: a replacement goes there and the links stay. False with errno
// set when a link cannot be read, is too long (ENAMETOOLONG) or the links
// go round (ELOOP).
bool follow_links(const char *path, std::string *target);

// The mode a replacement of target gets: the existing file's, or 0666 less
// the umask for a new one. -1 with errno set when target exists but is not a
// regular file (EISDIR for a folder; EINVAL for anything else, as renaming
// over a device or a FIFO would put a plain file in its place) or cannot be
// looked at.
int replacement_mode(const std::string &target, mode_t *mode);

// A new file being written beside target, renamed over it only once
// complete, so a failure leaves an older file of that name intact. The
// temporary file has a short name of its own in target's folder, and both
// are reached through a descriptor of that folder, so that every name and
// path the system takes for target works. The stop signals are held while
// the temporary file exists, so that a stop signal cannot leave it behind;
// one that came acts once it is gone.
struct file_replacement {
    std::string name;  // target's last part, in the folder
    std::string temp;  // the temporary file's name, in the folder
    int dir_fd = -1;   // the folder
    int fd = -1;       // the temporary file, for writing
    sigset_t old_mask;
};
// Creates the temporary file with mode; 0, or -1 with errno set (nothing
// left behind, signals released).
int replacement_open(const std::string &target, mode_t mode, file_replacement *r);
// Closes the temporary file (after fsync when sync is set) and renames it
// over target; on any failure removes it. Releases the signals either way.
// 0, or -1 with errno set.
int replacement_commit(file_replacement *r, bool sync);
// Removes the temporary file and releases the signals, errno kept.
void replacement_abandon(file_replacement *r);

// ---- Stop signals (stop_signals.cpp) ---------------------------------------

// Set by SIGINT, SIGTERM or SIGHUP once frames run: the run ends at the
// next frame boundary and every output is closed properly.
extern volatile std::sig_atomic_t stop_requested;
// Installs the handlers, before anything starts that a stop must not leave
// half done. Until stop_at_frame_boundary() a stop ends the process at once,
// by that signal, after killing and reaping the child named by
// stop_kills_child(). Once frames run a stop sets stop_requested, and a
// second Ctrl-C or SIGTERM ends the process at once, in case a frame never
// finishes; a repeated SIGHUP only asks again, and an inherited ignore of
// SIGHUP (nohup) is kept.
void install_stop_signals();
// The child that a stop before the first frame kills first (ffmpeg, which
// at the end of its input would write an empty file over an existing
// one); 0 for none. Name it while the stop signals are held, so that no
// stop comes between its start and this.
void stop_kills_child(pid_t pid);
// From here on a stop ends the run at the next frame boundary.
void stop_at_frame_boundary();
// The stop signals as a set, for holding them off.
void stop_signal_set(sigset_t *set);

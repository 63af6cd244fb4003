// fsync and close, wrapped at link time (-Wl,--wrap=fsync,--wrap=close), so
// that a case can make the disk fail its data: the next call on a
// descriptor the case picks reports EIO, as a failing device or a network
// file system does. Every other call goes to the C library unchanged.
#pragma once

struct planted_eio {
    bool fsync = false;               // the picked descriptor's next fsync fails
    bool close = false;               // its next close fails, after really closing it
    bool (*picks)(int fd) = nullptr;  // which descriptor; none when null
};

// Each planted failure fires once and is then cleared, so a descriptor
// number that is reused after the close is not failed again.
extern planted_eio eio;

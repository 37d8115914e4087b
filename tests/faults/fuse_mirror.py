#!/usr/bin/python3
"""A FUSE mount that mirrors a folder, standing in for a network share in the tests.

    fuse_mirror.py SOURCE MOUNTPOINT [SECONDS [LEVELS]]
    fuse_mirror.py SOURCE MOUNTPOINT cached-root

With SECONDS, each lookup (getattr) waits that long before it answers, as a slow share does; with
LEVELS, only the lookups of the share's root and of the folders that many levels below it, where
the search looks (the swap that follows on such a share would take minutes, and is not what a
slow share is there to test). To stand in for a share whose host is gone, stop the server
(SIGSTOP) once it is mounted: every lookup then waits, while a process that is ending can still be
ended. The kernel caches nothing (attr_timeout=0, entry_timeout=0), so that every look reaches
the server; with cached-root, it keeps what it learnt of a folder's attributes for an hour, so
that a root looked at before the server stops still answers while nothing below it does, as a
share's root that the system answers from its cache after the share's host has gone.
"""
import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class Mirror(Operations):
    def __init__(self, source, delay, levels):
        self.source = source
        self.delay = delay
        self.levels = levels

    def _real(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def __call__(self, operation, path, *args):
        try:
            return super().__call__(operation, path, *args)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO)

    def getattr(self, path, fh=None):
        depth = len([part for part in path.split("/") if part])
        if self.delay and (self.levels is None or depth <= self.levels):
            time.sleep(self.delay)
        status = os.lstat(self._real(path))
        return {key: getattr(status, key) for key in (
            "st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime",
            "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def readlink(self, path):
        return os.readlink(self._real(path))

    def access(self, path, mode):
        if not os.access(self._real(path), mode):
            raise FuseOSError(errno.EACCES)

    def open(self, path, flags):
        return os.open(self._real(path), flags)

    def create(self, path, mode, fi=None):
        # Open for reading too, as a real file system opens what the program asks for.
        return os.open(self._real(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self._real(path), length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)

    def rename(self, old, new):
        os.rename(self._real(old), self._real(new))

    def unlink(self, path):
        os.unlink(self._real(path))

    def mkdir(self, path, mode):
        os.mkdir(self._real(path), mode)

    def rmdir(self, path):
        os.rmdir(self._real(path))

    def chmod(self, path, mode):
        os.chmod(self._real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._real(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._real(path), times)

    def statfs(self, path):
        status = os.statvfs(self._real(path))
        return {key: getattr(status, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
            "f_flag", "f_frsize", "f_namemax")}


def main():
    source, mountpoint = sys.argv[1], sys.argv[2]
    cached_root = len(sys.argv) > 3 and sys.argv[3] == "cached-root"
    delay = float(sys.argv[3]) if len(sys.argv) > 3 and not cached_root else 0.0
    levels = int(sys.argv[4]) if len(sys.argv) > 4 else None
    FUSE(Mirror(source, delay, levels), mountpoint, foreground=True,
         attr_timeout=3600 if cached_root else 0, entry_timeout=0, negative_timeout=0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Packs one release folder as NAME.tar.gz and NAME.zip, the same bytes on every build.

    pack_archives.py DIST_DIR NAME [TEXT_FILE ...]

DIST_DIR/NAME is the folder packed; the archives are written beside it. Every
member is dated SOURCE_DATE_EPOCH (the environment variable, required), the
members come sorted by name, owned by 0:0 with no user or group name, with mode
0755 (folders and programs) or 0644; the gzip header holds no name and no time.
The TEXT_FILEs (paths inside the folder) get CRLF line ends in the zip, for the
Notepad of Windows before 10 1809; the tar.gz keeps them as they are.
"""

import gzip
import os
import stat
import sys
import tarfile
import time
import zipfile


def members(root):
    """Every folder and file under root, as paths relative to it, sorted."""
    found = []
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        for name in subfolders + files:
            found.append(os.path.normpath(os.path.join(relative, name)))
    return sorted(found)


def mode_of(path):
    info = os.lstat(path)
    if stat.S_ISDIR(info.st_mode) or info.st_mode & stat.S_IXUSR:
        return 0o755
    if not stat.S_ISREG(info.st_mode):
        sys.exit(f"{path}: neither a file nor a folder; a release packs only those")
    return 0o644


def read(path):
    with open(path, "rb") as f:
        return f.read()


def with_crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def member_name(base, name):
    return base if name == "." else f"{base}/{name}"


def write_tar_gz(target, base, entries, epoch):
    with open(target, "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0, compresslevel=9) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        for name, path, is_dir, mode in entries:
            info = tarfile.TarInfo(member_name(base, name))
            info.mtime = epoch
            info.mode = mode
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            if is_dir:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
                continue
            with open(path, "rb") as f:
                info.size = os.fstat(f.fileno()).st_size
                tar.addfile(info, f)


def write_zip(target, base, entries, epoch, text_files):
    # DOS times have no zone and start in 1980; UTC keeps them the same in every zone.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(target, "w") as archive:
        for name, path, is_dir, mode in entries:
            info = zipfile.ZipInfo(member_name(base, name) + ("/" if is_dir else ""), stamp)
            info.create_system = 3  # Unix, so that unzip restores the modes
            info.external_attr = ((stat.S_IFDIR if is_dir else stat.S_IFREG) | mode) << 16
            if is_dir:
                info.external_attr |= 0x10  # the MS-DOS folder flag
                archive.writestr(info, b"")
                continue
            data = read(path)
            if name in text_files:
                data = with_crlf(data)
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip())
    dist_dir, base = sys.argv[1], sys.argv[2]
    text_files = set(os.path.normpath(f) for f in sys.argv[3:])
    epoch_text = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not epoch_text.isdigit():
        sys.exit(f"SOURCE_DATE_EPOCH is not a number of seconds: '{epoch_text}'")
    epoch = int(epoch_text)

    root = os.path.join(dist_dir, base)
    names = ["."] + members(root)
    missing = text_files - set(names)
    if missing:
        sys.exit(f"{root}: no {', '.join(sorted(missing))} to give CRLF line ends")
    entries = []
    for name in names:
        path = os.path.join(root, name)
        entries.append((name, path, os.path.isdir(path), mode_of(path)))

    write_tar_gz(os.path.join(dist_dir, base + ".tar.gz"), base, entries, epoch)
    write_zip(os.path.join(dist_dir, base + ".zip"), base, entries, epoch, text_files)


if __name__ == "__main__":
    main()

"""Size and playing time of a tracker module, as the tracks lists show them.

One rounding rule for both figures: the size in kilobytes of 1000 bytes and
the length in whole seconds, each rounded to the nearest whole number, a half
rounding up.  The playing time is the one libopenmpt computes for the file's
first subsong, the same library that plays it.
"""

import ctypes
import ctypes.util
import os

_lib = None


def _library():
    global _lib
    if _lib is None:
        name = ctypes.util.find_library("openmpt") or "libopenmpt.so.0"
        lib = ctypes.CDLL(name)
        lib.openmpt_module_create_from_memory2.restype = ctypes.c_void_p
        lib.openmpt_module_create_from_memory2.argtypes = [
            ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p,
            ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
            ctypes.c_void_p, ctypes.c_void_p]
        lib.openmpt_module_get_duration_seconds.restype = ctypes.c_double
        lib.openmpt_module_get_duration_seconds.argtypes = [ctypes.c_void_p]
        lib.openmpt_module_destroy.restype = None
        lib.openmpt_module_destroy.argtypes = [ctypes.c_void_p]
        lib.openmpt_log_func_silent.restype = None
        _lib = lib
    return _lib


class ModuleError(Exception):
    pass


def duration_seconds(data):
    """Playing time of a module held in bytes."""
    lib = _library()
    buf = ctypes.create_string_buffer(data, len(data))
    error = ctypes.c_int(0)
    silent = ctypes.cast(lib.openmpt_log_func_silent, ctypes.c_void_p)
    mod = lib.openmpt_module_create_from_memory2(
        buf, len(data), silent, None, None, None, ctypes.byref(error), None, None)
    if not mod:
        raise ModuleError("libopenmpt cannot read the module (error %d)" % error.value)
    try:
        return lib.openmpt_module_get_duration_seconds(mod)
    finally:
        lib.openmpt_module_destroy(mod)


def round_half_up(value):
    return int(value + 0.5)


def module_path(folder, resource):
    """The file of a module resource ("music1"), whatever its extension."""
    for ext in (".xm", ".it", ".s3m", ".mod"):
        path = os.path.join(folder, resource + ext)
        if os.path.isfile(path):
            return path
    raise ModuleError("no module file for %s in %s" % (resource, folder))


def figures(path):
    """(kilobytes, "m:ss") of a module file."""
    with open(path, "rb") as f:
        data = f.read()
    kb = round_half_up(len(data) / 1000)
    secs = round_half_up(duration_seconds(data))
    return kb, "%d:%02d" % (secs // 60, secs % 60)


def track_line(name, kb, length):
    """A tracks-list line in the spacing of the program's tracks menu:
    "blinded monarch          -  36kb  - 3:12"."""
    return "%-25s- %3dkb  - %s" % (name, kb, length)

/* bassmod.h: the seven entry points of vesk's module player library.
 *
 * The magazine writes this library out as "bassmod.so", opens it with dlopen and looks the entry points up by
 * name, so the names, argument lists and the C calling convention are fixed. libopenmpt decodes the module and
 * SDL2 plays it from SDL's own audio thread; the caller never waits for the music.
 *
 * Conventions:
 * - A "boolean" result is an int: nonzero (1) for success, 0 for failure. Every entry point catches every error
 *   inside itself and answers 0 or does nothing; none of them ever prints anything.
 * - Any order of calls is safe: loading or playing before BASSMOD_Init answers 0, freeing twice is harmless.
 * - One module is held at a time. It is read whole into memory when it is loaded, so the file it came from may
 *   be rewritten or removed while it plays.
 * - The calls may come from any thread; they are serialised inside the library.
 */
#ifndef VESK_PLAYER_BASSMOD_H
#define VESK_PLAYER_BASSMOD_H

#if defined(VESK_PLAYER_BUILDING)
#define BASSMOD_API __attribute__((visibility("default")))
#else
#define BASSMOD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Devices for BASSMOD_Init. */
#define BASSMOD_DEVICE_DEFAULT (-1) /* the system's default audio output */
#define BASSMOD_DEVICE_NOSOUND (-2) /* no output at all: modules load and "play", but nothing is decoded */
/* 1, 2, ...: the n-th playback device that SDL lists (1 is the first). 0 and values below -2 are refused. */

/* Rates for BASSMOD_Init: 0 means 44100; otherwise 8000 to 192000 samples per second. The output may run at a
 * nearby rate if the device insists; the module is always rendered at the rate the device really runs at. */
#define BASSMOD_DEFAULT_RATE 44100u

/* BASSMOD_Init takes no flags yet: pass 0. Unknown bits are ignored. */

/* Flags for BASSMOD_MusicLoad. Unknown bits are ignored. 0x306 is smooth, ramped, stereo, looping playback. */
#define BASSMOD_MUSIC_INTERPOLATE 0x0002u /* 8-tap windowed-sinc interpolation; without it, nearest-sample */
#define BASSMOD_MUSIC_LOOP 0x0004u        /* loop the module forever; without it, silence after its end */
#define BASSMOD_MUSIC_RAMP 0x0100u        /* volume ramping against clicks on note starts and stops */
#define BASSMOD_MUSIC_STEREO 0x0200u      /* the module's own panning; without it, both sides get the same mix */

/* Volumes for BASSMOD_SetVolume and BASSMOD_GetVolume: 0 (silent) to 100 (full). */
#define BASSMOD_MAX_VOLUME 100u

/* Opens the output. device: see above. freq: see above. flags: 0.
 * Answers 0 if the output cannot be opened (for example on a machine without a sound card), for an unknown
 * device or rate, and if the library is already initialised (call BASSMOD_Free first to change the device).
 * Resets the volume to 100. */
BASSMOD_API int BASSMOD_Init(int device, unsigned freq, unsigned flags);

/* Stops and discards the module, if any, and releases the output. Harmless when not initialised. */
BASSMOD_API void BASSMOD_Free(void);

/* Loads a module (MOD, S3M, XM, IT and the other formats libopenmpt reads), stopped, ready for
 * BASSMOD_MusicPlay, in place of the module held so far.
 * mem false: file is a NUL-terminated path; the module starts `offset` bytes into the file and is `length`
 *            bytes long, 0 meaning up to the end of the file. Only regular files are read.
 * mem true:  file points at memory; the module is the `length` bytes from file + offset (length 0 is refused).
 *            The bytes are copied: the caller's memory is free again once the call returns.
 * flags: the BASSMOD_MUSIC_ bits above.
 * Answers 0 when not initialised, when the file is missing or unreadable, and when the bytes are not a module
 * that libopenmpt can play; the module held before then stays as it was. */
BASSMOD_API int BASSMOD_MusicLoad(int mem, const void* file, unsigned offset, unsigned length, unsigned flags);

/* Starts the loaded module, which then plays by itself. Already playing: carries on, answers 1. A module that
 * played to its end (without BASSMOD_MUSIC_LOOP) starts again from its beginning. Answers 0 when there is no
 * module or the output device cannot be started. */
BASSMOD_API int BASSMOD_MusicPlay(void);

/* Stops and discards the loaded module; the output device is closed until the next BASSMOD_MusicPlay.
 * Harmless when nothing is loaded. Safe while the audio thread is playing. */
BASSMOD_API void BASSMOD_MusicFree(void);

/* Sets the volume, 0 to 100; it applies at once, also while a module plays. Answers 0 above 100 or when not
 * initialised. */
BASSMOD_API int BASSMOD_SetVolume(unsigned volume);

/* The volume, 0 to 100, or -1 when not initialised. */
BASSMOD_API int BASSMOD_GetVolume(void);

#ifdef __cplusplus
}
#endif

#endif

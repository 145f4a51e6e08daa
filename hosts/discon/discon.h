/*
 * The Bladed-style controller entry point of the Ostrel adapter library
 * (libOstrel_discon.so, Ostrel_discon.dll): the only symbol it exports.
 *
 * avrSWAP   the host's single-precision swap array (records numbered from 1)
 * aviFAIL   set on return: 0 success, 1 warning, -1 fatal error
 * accINFILE null-terminated: the parameter file on the first call (status 0),
 *           the checkpoint file on status -8 and -9
 * avcOUTNAME logging channel names; never written (no logging channels)
 * avcMSG    set on return: a null-terminated message, cut to record 49's size
 */
#ifndef OSTREL_DISCON_H
#define OSTREL_DISCON_H

#if defined(_WIN32)
#  define OSTREL_DISCON_API /* exported through Ostrel_discon.def */
#else
#  define OSTREL_DISCON_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void DisconFunction(float *avrSWAP, int *aviFAIL, const char *accINFILE, char *avcOUTNAME, char *avcMSG);

OSTREL_DISCON_API void DISCON(float *avrSWAP, int *aviFAIL, const char *accINFILE, char *avcOUTNAME, char *avcMSG);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_DISCON_H */

/* One exported header compiled alone as C11: the build compiles this file
 * once for each header of library/include, named by DAPPLEX_C_HEADER, so a
 * header that stops being C, or that leans on another included before it,
 * fails the build. */
#include DAPPLEX_C_HEADER
#include DAPPLEX_C_HEADER /* a second time: the header's guard holds */

_Static_assert(DAPPLEX_OUT_BUFFER_SIZE == 512, "callers size their text buffers by this constant");

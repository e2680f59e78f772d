#pragma once

/* Sensor trace files: a header line, an optional note line, then one "time lux" line per sample
 * ("%.1f %.2f", ms and lux, a full stop as the decimal mark whatever the locale). Reading is
 * lenient: "#" lines are comments, blank lines are skipped, text after the second number is
 * ignored. "-" as a path means the standard output or input. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WB_TRACE_HEADER "# wickbeam trace v1"

typedef struct wb_trace_writer wb_trace_writer; /* opaque */
typedef struct wb_trace_reader wb_trace_reader; /* opaque */

/* Creates (or empties) path and writes the header, then the note line when note is not empty; line
 * feeds and carriage returns in the note become spaces. On failure returns NULL and writes a
 * message into err (errlen bytes, cut to fit). */
wb_trace_writer *wb_trace_open_write(const char *path, const char *note, char *err, size_t errlen);
/* 0, or -1 when the write failed. */
int32_t wb_trace_write(wb_trace_writer *writer, double t_ms, double lux);
/* Flushes, closes the file (never the standard output) and frees the writer. 0, or -1 when the
 * flush or the close failed; NULL gives 0. */
int32_t wb_trace_close_write(wb_trace_writer *writer);

wb_trace_reader *wb_trace_open_read(const char *path, char *err, size_t errlen);
/* 1 with a sample stored; 0 at the end of the input (a read error counts as the end); -1 for a
 * malformed line, with its message in err. A line is read whole however long it is. Numbers may be
 * "nan" or "inf": callers judge them. */
int32_t wb_trace_read(wb_trace_reader *reader, double *t_ms, double *lux, char *err, size_t errlen);
/* NULL is allowed. Never closes the standard input. */
void wb_trace_close_read(wb_trace_reader *reader);

#ifdef __cplusplus
}
#endif

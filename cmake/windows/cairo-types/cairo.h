// cairo's opaque types, for the Windows build until it draws: the platform headers name cairo
// contexts and surfaces only by pointer, so the parts that never draw compile without cairo.
// The names are cairo's own, so these declarations agree with the real header. A file that calls
// cairo does not compile against this one, which keeps it out of the Windows build.
#pragma once

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// QMX BasePack: every public header of the library.
//
// Include this one header to reach the whole library, or the headers of the
// subsystems you use for faster builds.
#pragma once

// Platform layer
#include "qmx/platform/bitmap.h"
#include "qmx/platform/canvas.h"
#include "qmx/platform/class_registry.h"
#include "qmx/platform/component.h"
#include "qmx/platform/conversions.h"
#include "qmx/platform/dir_walk.h"
#include "qmx/platform/events.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/file_dialog.h"
#include "qmx/platform/file_identity.h"
#include "qmx/platform/file_ops.h"
#include "qmx/platform/file_system.h"
#include "qmx/platform/font.h"
#include "qmx/platform/graphics_types.h"
#include "qmx/platform/locale_case.h"
#include "qmx/platform/path_mapper.h"
#include "qmx/platform/printer.h"
#include "qmx/platform/processor.h"
#include "qmx/platform/random.h"
#include "qmx/platform/scalar_types.h"
#include "qmx/platform/screen.h"
#include "qmx/platform/secure_random.h"
#include "qmx/platform/short_string.h"
#include "qmx/platform/stream.h"
#include "qmx/platform/string.h"
#include "qmx/platform/string_list.h"
#include "qmx/platform/text_file.h"
#include "qmx/platform/trash.h"
#include "qmx/platform/variant.h"

// Foundation
#include "qmx/foundation/constants.h"
#include "qmx/foundation/range_array.h"
#include "qmx/foundation/startup.h"
#include "qmx/foundation/status.h"
#include "qmx/foundation/tables.h"
#include "qmx/foundation/types.h"

// String library
#include "qmx/strings/format.h"
#include "qmx/strings/grep.h"
#include "qmx/strings/scramble.h"
#include "qmx/strings/string_utils.h"
#include "qmx/strings/words.h"

// Colours
#include "qmx/colors/color_array.h"
#include "qmx/colors/color_math.h"
#include "qmx/colors/color_tables.h"

// Data structures
#include "qmx/dstruct/ascii85.h"
#include "qmx/dstruct/assoc_array.h"
#include "qmx/dstruct/bit_field.h"
#include "qmx/dstruct/checksums.h"
#include "qmx/dstruct/combinatorics.h"
#include "qmx/dstruct/feature_matrix.h"
#include "qmx/dstruct/fifo_rle.h"
#include "qmx/dstruct/string_array.h"

// Streams and tag parsing
#include "qmx/streams/stream_io.h"
#include "qmx/streams/stream_scan.h"
#include "qmx/streams/tag_reader.h"

// Decorations
#include "qmx/decorations/crosshair.h"
#include "qmx/decorations/dt_label.h"
#include "qmx/decorations/plot_marks.h"
#include "qmx/decorations/text_label.h"

// HTML support
#include "qmx/html/html_support.h"

// CPU identification
#include "qmx/cpuid/cpuid.h"

// File system
#include "qmx/filesys/asc_header.h"
#include "qmx/filesys/file_info.h"
#include "qmx/filesys/file_operations.h"
#include "qmx/filesys/password.h"
#include "qmx/filesys/paths.h"
#include "qmx/filesys/save_dialog.h"
#include "qmx/filesys/text_inspection.h"

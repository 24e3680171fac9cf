// The CSV reader of csv2stem (built with the program, not into the library): a file as the
// header and rows of a text table.
#ifndef CSV2STEM_H
#define CSV2STEM_H

#include "csvdata.h"

// Reads the CSV file (RFC 4180: a header row, fields quoted with '"' that may hold the
// delimiter, quotes doubled and line breaks, CRLF or LF line ends, a UTF-8 byte-order mark)
// with the one-character delimiter. A file that cannot be read, is empty, holds binary data,
// has a row with a different number of fields than the header, a quote left open or a header
// of numbers ends the program with a message naming the file and line.
void read_csv_table(const char *file, unsigned char delim, text_table_t *t);

#endif

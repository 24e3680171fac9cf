// Prototypes of the whole library: gathers the module headers in layer order.
// A source includes only the module headers it uses; clients may include this one.
#ifndef PROTOS_H
#define PROTOS_H

#include "vintrel.h"
#include "mdb.h"
#include "vector.h"
#include "extras.h"
#include "error.h"
#include "trace.h"
#include "memory.h"
#include "time.h"
#include "quivsort.h"
#include "intern.h"
#include "types.h"
#include "lex.h"
#include "mdb_names.h"
#include "mdb_declared.h"
#include "mdb_load.h"
#include "mdb_util.h"
#include "mdb_cols.h"
#include "mdb_count.h"
#include "gram.h"
#include "rule.h"
#include "concept.h"
#include "gramaux.h"
#include "desref.h"
#include "value.h"
#include "mdb_opt.h"
#include "mdl.h"
#include "fit.h"
#include "model.h"
#include "add-redundancy.h"
#include "extend-rules.h"
#include "crossval.h"
#include "mainaux.h"

#endif

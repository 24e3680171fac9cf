// The reset of the whole library to its start-up state, layer by layer from the bottom: every
// module's process-wide state is listed here, through the module's own reset where it has one
// and by its settings' defaults where it has none. A module that gains state gains a line here,
// in its layer. What belongs to the program (the trace level, the exit hook, the progress hook
// and the status line) is not the library's to reset.
#include <stdlib.h>
#include "reset.h"
#include "error.h"
#include "lex.h"
#include "intern.h"
#include "mdb_names.h"
#include "class_weights.h"
#include "gram.h"
#include "gramaux.h"
#include "desref.h"
#include "value.h"
#include "mdb_opt.h"
#include "mdl.h"
#include "fit.h"
#include "model.h"
#include "add-redundancy.h"

void reset_library() {
    // support: the error count and the random generator's state before any seeding
    total_errors = 0;
    srandom(1);
    // symbols and lexer: the input closed, every symbol without a role
    lex_close();
    reset_symbol_roles();
    // datasets: the schema and the class list with the class weights
    reset_names();
    reset_class_weights();
    // grammar: the grammar, its index tables (with the negation settings), the refinement pool
    reset_grammar();
    reset_grammar_index();
    reset_refinement_pool();
    // learner: the value function, the per-value statistics (which let go of the run's table of
    // values too), the search shortcuts switched on, the description-length factor, the growing and
    // pruning settings with their sample buffers, the class ordering with the class keys, and
    // redundancy
    Value_function = info_gain;
    reset_field_stats();
    Fast_searches = 1;
    MDL_theory_factor = 1.0;
    reset_fit();
    reset_model();
    Add_redundancy = 0;
    Force_independent_rules = 0;
}

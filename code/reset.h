// A fresh run as a library operation: the library returned to its state at start-up.
#ifndef RESET_H
#define RESET_H

// Returns the library to its state at start-up, so that one process can learn from several
// datasets with the results of fresh processes: the schema, the class list and every symbol's
// role (the symbols themselves stay interned), the class weights and keys, the grammar with
// its index tables, the refinement pool, the per-value statistics, every learner setting at
// its default (value function, costs, sampling, simplification, ordering, redundancy,
// negations, description-length factor), the error count, the lexer's input (closed) and
// the random generator (at its start-up seed). The trace level and the exit hook belong to
// the program and stay. Datasets and concepts made before keep their storage but refer to a
// schema that is gone: release them, do not use them. Calling it twice is harmless.
void reset_library();

#endif

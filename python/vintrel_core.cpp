// The extension module under the Python package: learning and classification over the
// library, on datasets handed over as columns. The library is process-wide, so every call
// holds one lock, starts from the library's start-up state, and runs with the Python lock
// released; what the library writes on standard output and standard error is collected and
// handed back to Python; a fatal error or the error limit ends the call with a LibraryError
// instead of ending the process.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>
#include "cancel.h"
#include "error.h"
#include "lex.h"
#include "trace.h"
#include "intern.h"
#include "types.h"
#include "memory.h"
#include "gram.h"
#include "gramaux.h"
#include "mdb_names.h"
#include "concept.h"
#include "mdb_load.h"
#include "value.h"
#include "mdl.h"
#include "fit.h"
#include "fit_threads.h"
#include "model.h"
#include "reset.h"
#include "add-redundancy.h"
#include "settings.h"
#include "vintrel_report.h"
#include "concept-json.h"
#include "merge-conds.h"
#include "vintrel_modes.h"
#include "mdb_cols.h"
#include "progress.h"
#include "vintrel_columns.h"

namespace py = pybind11;

// ---- one call at a time ----

// What a fatal error or the error limit throws in place of ending the process.
struct library_stop {
    int status;
};

[[noreturn]] static void stop_call(int status) {
    throw library_stop{status};
}

static std::mutex Library_lock;

// The library's standard output and standard error during one call, kept in memory. The
// stdio streams are process-wide variables; they are swapped for the length of the call only,
// under the library lock.
struct captured_output {
    char *out_text = nullptr, *err_text = nullptr;
    size_t out_len = 0, err_len = 0;
    FILE *out = nullptr, *err = nullptr, *saved_out = nullptr, *saved_err = nullptr;

    void start() {
        fflush(stdout);
        fflush(stderr);
        out = open_memstream(&out_text, &out_len);
        err = out ? open_memstream(&err_text, &err_len) : nullptr;
        if (!err) {
            if (out) fclose(out);
            free(out_text);
            out = nullptr;
            throw std::runtime_error("cannot collect the library's output");
        }
        saved_out = stdout;
        saved_err = stderr;
        stdout = out;
        stderr = err;
    }
    void finish(std::string *o, std::string *e) {
        if (!out) return;
        stdout = saved_out;
        stderr = saved_err;
        fclose(out);
        fclose(err);
        out = err = nullptr;
        o->assign(out_text, out_len);
        e->assign(err_text, err_len);
        free(out_text);
        free(err_text);
    }
};

// The library's output of the last call and, when it stopped, the message that says why.
struct call_result {
    std::string out, err;
    bool stopped = false;
};

// Forwards the collected output to Python's streams (so that notebooks show it) and turns a
// stop of the library into a LibraryError carrying the library's last message.
// The library's warnings ("warning: " lines) become Python warnings of the category
// VintrelDataWarning; the rest of its standard error goes to sys.stderr.
static PyObject *Library_error = nullptr;
static PyObject *Data_warning = nullptr;

// Text the library wrote, as Python text: UTF-8 where it is valid, every other byte as a
// backslash escape (a message may cut a character of a name in two).
static py::str library_text(const std::string &s) {
    PyObject *o = PyUnicode_DecodeUTF8(s.data(), (Py_ssize_t)s.size(), "backslashreplace");
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(o);
}

static void forward_errors(py::module_ &sys, const std::string &err) {
    std::string rest;
    for (size_t at = 0; at < err.size();) {
        size_t nl = err.find('\n', at);
        size_t end = nl == std::string::npos ? err.size() : nl + 1;
        std::string line = err.substr(at, end - at);
        at = end;
        if (line.compare(0, 9, "warning: ") != 0) {
            rest += line;
            continue;
        }
        while (!line.empty() && line.back() == '\n') line.pop_back();
        // The escaped text is valid UTF-8, as the warning's message must be.
        std::string message = library_text(line.substr(9));
        if (PyErr_WarnEx(Data_warning, message.c_str(), 2) < 0) throw py::error_already_set();
    }
    if (!rest.empty()) sys.attr("stderr").attr("write")(library_text(rest));
}

static void hand_over(const call_result &r) {
    py::module_ sys = py::module_::import("sys");
    if (!r.out.empty()) sys.attr("stdout").attr("write")(library_text(r.out));
    forward_errors(sys, r.err);
    if (!r.stopped) return;
    std::string last = r.err;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    size_t nl = last.rfind('\n');
    std::string msg = nl == std::string::npos ? last : last.substr(nl + 1);
    if (msg.empty()) msg = "the library stopped";
    PyErr_SetObject(Library_error, library_text(msg).ptr());
    throw py::error_already_set();
}

// The library's start-up state, before every call.
static void reset_state() {
    reset_library();
    set_trace_level(0);
}

// What Python's signal check raised while a call ran (KeyboardInterrupt on Ctrl-C), kept
// until the call ends.
struct pending_signal {
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
};

// Waits for the job's end, looking every 50 ms (with the Python lock) for a signal that Python
// has seen: the first one raises the library's cancel flag, which ends the job at its next poll.
static void wait_for_job(std::mutex &m, std::condition_variable &cv, const bool &done,
                         pending_signal *sig) {
    std::unique_lock<std::mutex> lk(m);
    while (!cv.wait_for(lk, std::chrono::milliseconds(50), [&] { return done; })) {
        if (sig->type) continue;
        lk.unlock();
        {
            py::gil_scoped_acquire held;
            if (PyErr_CheckSignals() != 0) {
                PyErr_Fetch(&sig->type, &sig->value, &sig->trace);
                Cancel_requested = 1;
            }
        }
        lk.lock();
    }
}

// The output of a call that was interrupted, without the library's own report of the stop.
static void drop_interrupted_line(call_result *r) {
    const std::string line = "fatal: interrupted\n";
    if (r->err.size() >= line.size() &&
        r->err.compare(r->err.size() - line.size(), line.size(), line) == 0)
        r->err.resize(r->err.size() - line.size());
    r->stopped = false;
}

// Runs job with the library to itself, on a thread of its own: the Python lock released, the
// library lock held, the library at its start-up state, its output collected. A LibraryError
// when the library stops; the signal's exception (KeyboardInterrupt) when Python sees a signal
// meanwhile, once the job has stopped at the library's next poll of its cancel flag.
template <typename F>
static void run_call(call_result *r, F job) {
    std::exception_ptr failure;
    pending_signal sig;
    {
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> hold(Library_lock);
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        clear_cancel();
        std::thread worker([&] {
            captured_output cap;
            try {
                cap.start();
                Exit_hook = stop_call;
                reset_state();
                job();
            } catch (const library_stop &) {
                r->stopped = true;
                keep_field_columns(nullptr); // a stop inside the learner leaves them kept
            } catch (...) {
                failure = std::current_exception();
            }
            Exit_hook = nullptr;
            cap.finish(&r->out, &r->err);
            std::lock_guard<std::mutex> g(m);
            done = true;
            cv.notify_all();
        });
        wait_for_job(m, cv, done, &sig);
        worker.join();
        clear_cancel();
    }
    if (sig.type) {
        drop_interrupted_line(r);
        hand_over(*r);
        PyErr_Restore(sig.type, sig.value, sig.trace);
        throw py::error_already_set();
    }
    if (failure) std::rethrow_exception(failure);
    hand_over(*r);
}

// A counted error while reading what Python handed over is a stop as well: the input does
// not mean what it says.
static void stop_on_errors(const char *what, int errors_before = 0) {
    if (total_errors > errors_before) {
        fprintf(stderr, "fatal: %s holds errors\n", what);
        stop_call(1);
    }
}

// ---- numbers ----

// The text of x as Python's repr writes a float: the shortest digits that read back as x, in
// positional form for decimal exponents from -4 to 15 and in exponent form, with at least two
// exponent digits, otherwise. The same text is what a data file written from a frame holds.
template <typename T>
static std::string repr_text(T x) {
    char sci[64];
    std::to_chars_result r = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific);
    *r.ptr = '\0';
    const char *p = sci;
    std::string sign;
    if (*p == '-') {
        sign = "-";
        p++;
    }
    std::string digits;
    for (; *p != 'e'; p++)
        if (*p != '.') digits += *p;
    int exp = atoi(p + 1);
    std::string text = sign;
    if (exp >= -4 && exp < 16) {
        if (exp < 0) {
            text += "0." + std::string(-exp - 1, '0') + digits;
        } else {
            if ((int)digits.size() <= exp) digits += std::string(exp + 1 - digits.size(), '0');
            text += digits.substr(0, exp + 1) + "." +
                    (digits.size() > (size_t)exp + 1 ? digits.substr(exp + 1) : "0");
        }
    } else {
        text += digits.substr(0, 1);
        if (digits.size() > 1) text += "." + digits.substr(1);
        char e[16];
        snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
        text += e;
    }
    return text;
}

// The single-precision value that the data reader makes of the text of a number.
static float number_of_text(const std::string &text) {
    return lex_number_value(text.c_str(), nullptr);
}

// The symbol the data reader makes of a number in a symbolic field: its "%g" text.
static std::string number_symbol_text(const std::string &text) {
    char buf[64];
    snprintf(buf, sizeof buf, "%g", (double)number_of_text(text));
    return buf;
}

// The texts of an array of numbers as a data file written from the frame holds them (None
// for NaN): the same texts that the conversion of a continuous column reads.
template <typename T>
static py::list texts_of(py::array_t<T> a) {
    auto v = a.template unchecked<1>();
    py::list out;
    for (py::ssize_t i = 0; i < v.shape(0); i++) {
        if constexpr (std::is_floating_point_v<T>) {
            if (isnan(v(i))) {
                out.append(py::none());
                continue;
            }
            out.append(repr_text(v(i)));
        } else {
            out.append(std::to_string(v(i)));
        }
    }
    return out;
}

static py::list repr_texts(py::array a) {
    if (a.dtype().kind() == 'f' && a.dtype().itemsize() == 4)
        return texts_of<float>(a.cast<py::array_t<float>>());
    if (a.dtype().kind() == 'i' || a.dtype().kind() == 'u')
        return texts_of<int64_t>(a.cast<py::array_t<int64_t, py::array::forcecast>>());
    return texts_of<double>(a.cast<py::array_t<double, py::array::forcecast>>());
}

// ---- datasets from columns ----

// The columns that Python hands over become the library's data_column_t records, which
// ld_columns makes a dataset of.

// Numbers are converted here, under the Python lock: each through its shortest text, as the
// data reader would read it from a file written from the frame.
template <typename T>
static void convert_numbers(py::array_t<T> a, data_column_t *c) {
    auto v = a.template unchecked<1>();
    c->num.resize(v.shape(0));
    for (py::ssize_t i = 0; i < v.shape(0); i++) {
        T x = v(i);
        if constexpr (std::is_floating_point_v<T>) {
            if (isnan(x)) {
                c->num[i] = NAN;
                continue;
            }
            c->num[i] = number_of_text(repr_text(x));
        } else {
            c->num[i] = number_of_text(std::to_string(x));
        }
        if (!isfinite(c->num[i]) && c->unheld_row < 0) {
            c->unheld_row = i;
            c->unheld_text = repr_text((double)x);
        }
    }
}

// The items of a one-dimensional array (or sequence), converted to T.
template <typename T>
static std::vector<T> array_items(py::handle h) {
    auto a = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(h);
    if (!a || a.ndim() != 1) throw std::invalid_argument("a column must be one-dimensional");
    return std::vector<T>(a.data(), a.data() + a.shape(0));
}

static data_column_t to_column(py::tuple t) {
    data_column_t c;
    std::string kind = t[0].cast<std::string>();
    if (kind == "c") {
        c.kind = CONTINUOUS;
        py::array a = t[1].cast<py::array>();
        if (a.dtype().kind() == 'f' && a.dtype().itemsize() == 4)
            convert_numbers<float>(a.cast<py::array_t<float>>(), &c);
        else if (a.dtype().kind() == 'i' || a.dtype().kind() == 'u')
            convert_numbers<int64_t>(a.cast<py::array_t<int64_t, py::array::forcecast>>(), &c);
        else
            convert_numbers<double>(a.cast<py::array_t<double, py::array::forcecast>>(), &c);
    } else if (kind == "s") {
        c.kind = SYMBOL;
        c.codes = array_items<int32_t>(t[1]);
        c.names = t[2].cast<std::vector<std::string>>();
    } else if (kind == "t") {
        c.kind = SET;
        c.offsets = array_items<int64_t>(t[1]);
        c.codes = array_items<int32_t>(t[2]);
        c.missing = array_items<uint8_t>(t[3]);
        c.names = t[4].cast<std::vector<std::string>>();
    }
    return c;
}

// Converts one column as it is added to set, checked against the rows and its tables.
static void add_column(column_set &set, py::tuple t) {
    if (set.taken) throw std::invalid_argument("the columns were used already");
    data_column_t c = to_column(t);
    if (c.kind == IGNORE || !column_fits(c, set.n_rows))
        throw std::invalid_argument("a column does not fit the rows or its tables");
    set.cols.push_back(std::move(c));
}

// Gives the symbolic or set-valued column k the table names in place of its own (of as many
// entries).
static void set_table(column_set &set, size_t k, std::vector<std::string> names) {
    if (k >= set.cols.size() || set.cols[k].kind == CONTINUOUS ||
        names.size() != set.cols[k].names.size())
        throw std::invalid_argument("no table of that column and size");
    set.cols[k].names = std::move(names);
}

static void set_labels(column_set &set, py::object codes) {
    set.labels = array_items<int32_t>(codes);
    if (set.labels.size() != set.n_rows)
        throw std::invalid_argument("labels must have one entry per row");
}

// Weights as the data reader takes them: each through its shortest text.
static void set_weights(column_set &set, py::object weights) {
    auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(weights);
    if (!a || a.ndim() != 1 || (size_t)a.shape(0) != set.n_rows)
        throw std::invalid_argument("weights must have one entry per row");
    set.weights.resize(set.n_rows);
    for (size_t i = 0; i < set.n_rows; i++) set.weights[i] = number_of_text(repr_text(a.data()[i]));
}

column_set take_columns(column_set &set) {
    if (set.taken) throw std::invalid_argument("the columns were used already");
    column_set out;
    out.n_rows = set.n_rows;
    out.cols.swap(set.cols);
    out.labels.swap(set.labels);
    out.weights.swap(set.weights);
    set.taken = true;
    return out;
}

// Lets go of the converted columns, labels and weights once a dataset holds their values, so
// that a call does not hold both copies while it learns.
static void release_columns(column_set *set) {
    std::vector<data_column_t>().swap(set->cols);
    std::vector<int32_t>().swap(set->labels);
    std::vector<float>().swap(set->weights);
}

// Hands the memory freed so far back to the system. Python's conversion temporaries, and then
// the columns, were freed to the allocator's pool of the caller's thread, which a call, on a
// thread of its own, does not draw from: they would stay resident beside the dataset and
// everything the learner allocates (at a million rows of eight text columns, about 30 MB
// while the dataset is made and 6 MB while it is learned from).
static void return_freed_memory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// While the learner runs, the memory it frees goes back to the system about once a second, at
// its progress reports (which come at every step of the ruleset builder). It learns on a thread
// of its own, in an allocator pool that the caller's process has tuned by its own work, where
// freed memory stays resident longer than in the learner program: about 7 MB more at the peak
// at a million rows.
static progress_f Reporting_hook = nullptr;
static double Returned_at = 0;

static void returning_hook(const progress_t *p) {
    if (p->klass == 0 && !p->done) Returned_at = 0;
    if (p->elapsed - Returned_at >= 1.0) {
        return_freed_memory();
        Returned_at = p->elapsed;
    }
    if (Reporting_hook) Reporting_hook(p);
}

// Installs returning_hook in front of the reporting hook for its lifetime.
struct returning_freed_memory {
    returning_freed_memory() {
        Reporting_hook = Progress_hook;
        Progress_hook = returning_hook;
    }
    ~returning_freed_memory() { Progress_hook = Reporting_hook; }
    returning_freed_memory(const returning_freed_memory &) = delete;
    returning_freed_memory &operator=(const returning_freed_memory &) = delete;
};

// ---- schema and ruleset from text ----

// A read-only stream over a text handed over, closed with it.
struct text_stream {
    FILE *fp;
    explicit text_stream(const std::string &text)
        : fp(fmemopen((void *)text.data(), text.size(), "r")) {
        if (!fp) throw std::runtime_error("cannot read the text handed over");
    }
    ~text_stream() { fclose(fp); }
    text_stream(const text_stream &) = delete;
    text_stream &operator=(const text_stream &) = delete;
};

// Reads the schema of names_text, named source in the library's messages.
static void load_schema_from(const std::string &names_text, const char *source) {
    text_stream s(names_text);
    if (!ld_names(s.fp, source)) {
        fprintf(stderr, "fatal: the schema has no class list\n");
        stop_call(1);
    }
    stop_on_errors("the schema");
}

// The schema of an estimator: its names_ text.
static void load_schema(const std::string &names_text) {
    load_schema_from(names_text, "names_");
}

// Reads a ruleset in the hypothesis-file form; its errors, and a ruleset without a default
// rule, stop the call.
static concept_t *load_ruleset(const std::string &text) {
    FILE *fp = fmemopen((void *)text.data(), text.size(), "r");
    if (!fp) throw std::runtime_error("cannot read the ruleset text");
    int errors = total_errors;
    concept_t *c = ld_concept(fp);
    fclose(fp);
    stop_on_errors("the ruleset", errors);
    if (!c->def) {
        fprintf(stderr, "fatal: the ruleset has no default rule\n");
        stop_call(1);
    }
    return c;
}

static std::string concept_text(concept_t *c) {
    return printed_text([&](FILE *fp) { fshow_concept(fp, c); });
}

// ---- the module's functions ----

// The learner's settings as Python passes them, already checked: the entries of the settings
// table by their names in lower case (those not passed keep their defaults), the loss ratio in
// place of the two costs, the trace level and the search threads.
struct settings_t {
    settings_snapshot_t values;
    double loss_ratio;
    int trace_level;
    int n_threads; // 0: one per core
};

static void apply_settings(const settings_t &s) {
    restore_settings(s.values);
    set_loss_ratio(s.loss_ratio);
    set_trace_level(s.trace_level);
    N_threads = s.n_threads > 0 ? s.n_threads : available_cores();
}

// A setting's key in Python: its name in the table, in lower case.
static std::string lower_name(const setting_t &t) {
    std::string key = t.name;
    for (char &ch : key) ch = (char)tolower((unsigned char)ch);
    return key;
}

static settings_t to_settings(py::dict d) {
    settings_t s;
    s.values = default_snapshot();
    for (int i = 0; i < N_learner_settings; i++) {
        const setting_t &t = Learner_settings[i];
        std::string key = lower_name(t);
        if (t.function_value || !d.contains(key)) continue;
        s.values.number[(size_t)i] =
            t.double_value ? d[key.c_str()].cast<double>() : (double)d[key.c_str()].cast<int>();
    }
    s.loss_ratio = d["loss_ratio"].cast<double>();
    s.trace_level = d["trace_level"].cast<int>();
    s.n_threads = d.contains("n_threads") ? d["n_threads"].cast<int>() : 1;
    return s;
}

// The default of every numeric entry of the settings table, by its name in lower case.
static py::dict setting_defaults() {
    py::dict d;
    for (int i = 0; i < N_learner_settings; i++) {
        const setting_t &t = Learner_settings[i];
        if (!t.function_value) d[lower_name(t).c_str()] = t.default_number;
    }
    return d;
}

// The class orderings by their words, as the learner program's -a takes them.
static py::dict class_orderings() {
    py::dict d;
    for (int i = 0; Class_ordering_words[i]; i++)
        d[Class_ordering_words[i]] = (int)Class_orderings[i];
    return d;
}

// The weighted class counts of the examples of data that each rule of the ruleset decides: one
// row per rule and a last one for the default rule, one column per class of class_syms, each
// weight added in double precision in data order.
static std::vector<double> decided_class_counts(DATA *data, concept_t *c,
                                                const std::vector<symbol_t *> &class_syms) {
    std::unordered_map<symbol_t *, size_t> column;
    for (size_t k = 0; k < class_syms.size(); k++) column[class_syms[k]] = k;
    size_t n_rules = (size_t)vmax(c->rules), n_classes = class_syms.size();
    std::vector<double> counts((n_rules + 1) * n_classes, 0.0);
    for (int i = 0; i < vmax(data); i++) {
        if (i % 4096 == 0) check_cancel();
        example_t *ex = vref(example_t, data, i);
        int k = deciding_rule(c, ex->inst, nullptr);
        auto at = column.find(ex->lab.nom);
        if (at == column.end()) continue; // no example of a fit is without its class
        counts[(k < 0 ? n_rules : (size_t)k) * n_classes + at->second] += (double)ex->wt;
    }
    return counts;
}

// Learns a ruleset: the schema from names_text, the rows, labels (positions in class_names) and
// weights from rows, the grammar from grammar_text (None: completed from the schema alone), the
// settings. Returns the hypothesis-file text and, unless the settings ask for an ensemble, the
// class counts of the training rows that each rule of that text decides (rows: the rules, the
// default rule last; columns: class_names).
static py::tuple learn_ruleset(const std::string &names_text, column_set &rows,
                               std::vector<std::string> class_names, py::object grammar_text,
                               py::dict settings) {
    if (rows.labels.size() != rows.n_rows)
        throw std::invalid_argument("labels must have one entry per row");
    for (int32_t k : rows.labels)
        if (k < 0 || (size_t)k >= class_names.size())
            throw std::invalid_argument("a label code lies outside the class list");
    std::string gram = grammar_text.is_none() ? "" : grammar_text.cast<std::string>();
    bool has_grammar = !grammar_text.is_none();
    settings_t s = to_settings(settings);
    learn_mode_t mode = learn_mode_of(settings);
    column_set cols = take_columns(rows);
    std::string rules;
    std::vector<double> counts;
    call_result r;
    run_call(&r, [&] {
        apply_settings(s);
        load_schema(names_text);
        return_freed_memory();
        DATA *data = ld_columns(cols.cols, cols.n_rows, &cols.labels, &class_names,
                                cols.weights.empty() ? nullptr : &cols.weights);
        release_columns(&cols); // the dataset holds the values now
        return_freed_memory();
        if (vmax(data) == 0) fatal("no examples");
        int ok, errors = total_errors;
        if (has_grammar) {
            text_stream g(gram);
            ok = ld_grammar(g.fp, "grammar", data);
        } else {
            ok = ld_grammar((FILE *)nullptr, nullptr, data);
        }
        if (!ok) fatal("no complete grammar to learn with");
        stop_on_errors("the grammar", errors);
        srandom(1);
        returning_freed_memory returning;
        if (mode.tune || mode.boost) {
            // Choosing settings loads the grammar again.
            rules = learn_in_mode(data, mode, has_grammar ? &gram : nullptr);
        } else {
            concept_t *c = model(data);
            rules = concept_text(c);
            release_concept(c);
        }
        if (!mode.boost) {
            // The counts are those of the ruleset as its text reads back, as predict reads it.
            std::vector<symbol_t *> class_syms;
            for (const std::string &name : class_names) class_syms.push_back(intern(name.c_str()));
            concept_t *c = load_ruleset(rules);
            counts = decided_class_counts(data, c, class_syms);
            release_concept(c);
        }
        free_dataset(data);
    });
    if (mode.boost) return py::make_tuple(rules, py::none());
    py::ssize_t n_classes = (py::ssize_t)class_names.size();
    py::ssize_t n_positions = n_classes ? (py::ssize_t)counts.size() / n_classes : 0;
    py::array_t<double> table({n_positions, n_classes});
    std::copy(counts.begin(), counts.end(), table.mutable_data());
    return py::make_tuple(rules, table);
}

// Reads the ruleset and the rows and calls job(c, inst, i) for each row i, under one call of
// the library.
template <typename F>
static void each_row(const std::string &names_text, const std::string &rules_text, column_set &rows,
                     F job) {
    column_set cols = take_columns(rows);
    call_result r;
    run_call(&r, [&] {
        load_schema(names_text);
        concept_t *c = load_ruleset(rules_text);
        return_freed_memory();
        DATA *data = ld_columns(cols.cols, cols.n_rows, nullptr, nullptr, nullptr);
        release_columns(&cols); // the dataset holds the values now
        if ((size_t)vmax(data) != cols.n_rows) fatal("rows of X do not fit the schema");
        for (int i = 0; i < vmax(data); i++) {
            if (i % 4096 == 0) check_cancel();
            job(c, vref(example_t, data, i)->inst, i);
        }
        release_concept(c);
        free_dataset(data);
    });
}

// Classifies the rows with a ruleset: positions of the predicted classes in class_names
// (-1 for a class outside it).
static std::vector<int32_t> classify_rows(const std::string &names_text,
                                          const std::string &rules_text, column_set &rows,
                                          std::vector<std::string> class_names) {
    std::vector<int32_t> out(rows.n_rows, -1);
    std::unordered_map<symbol_t *, int32_t> pos;
    each_row(names_text, rules_text, rows, [&](concept_t *c, vec_t *inst, int i) {
        if (pos.empty()) // the class symbols, once the library holds the schema
            for (size_t k = 0; k < class_names.size(); k++)
                pos[intern(class_names[k].c_str())] = (int32_t)k;
        auto it = pos.find(classify(c, inst));
        out[i] = it == pos.end() ? -1 : it->second;
    });
    return out;
}

void with_rows(const std::string &names_text, column_set &rows,
               const std::function<void(DATA *)> &job) {
    column_set cols = take_columns(rows);
    call_result r;
    run_call(&r, [&] {
        load_schema(names_text);
        return_freed_memory();
        DATA *data = ld_columns(cols.cols, cols.n_rows, nullptr, nullptr, nullptr);
        release_columns(&cols); // the dataset holds the values now
        if ((size_t)vmax(data) != cols.n_rows) fatal("rows of X do not fit the schema");
        job(data);
        free_dataset(data);
    });
}

// The schema that names_text defines: the class names, and for each attribute its name, kind
// ("continuous", "symbolic", "set", "bag" or "ignore") and declared values. Messages name the
// text source.
static py::tuple schema(const std::string &names_text, const std::string &source) {
    std::vector<std::string> classes;
    std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> attrs;
    call_result r;
    run_call(&r, [&] {
        load_schema_from(names_text, source.c_str());
        for (int k = 0; k < vmax(Classes); k++)
            classes.push_back(vref(atom_t, Classes, k)->nom->name);
        for (int i = 0; i < n_fields(); i++) {
            attr_def_t *a = vref(attr_def_t, Names, i);
            const char *kind = a->kind == CONTINUOUS ? "continuous"
                               : a->kind == SYMBOL   ? "symbolic"
                               : a->kind == SET      ? (a->isbag ? "bag" : "set")
                                                     : "ignore";
            std::vector<std::string> values;
            for (int k = 0; k < vmax(a->values); k++)
                values.push_back(vref(symbol_t *, a->values, k)[0]->name);
            attrs.emplace_back(a->name->name, kind, values);
        }
    });
    return py::make_tuple(classes, attrs);
}

// The classes that a ruleset's rules and its default name, in order of appearance; stops
// when the ruleset does not read.
static std::vector<std::string> ruleset_classes(const std::string &names_text,
                                                const std::string &rules_text) {
    std::vector<std::string> seen;
    call_result r;
    run_call(&r, [&] {
        load_schema(names_text);
        concept_t *c = load_ruleset(rules_text);
        auto note = [&](const char *name) {
            for (const std::string &s : seen)
                if (s == name) return;
            seen.push_back(name);
        };
        for (int i = 0; i < vmax(c->rules); i++) note(vref(rule_t, c->rules, i)->conseq->name);
        note(c->def->nom->name);
        release_concept(c);
    });
    return seen;
}

// The position of the rule that decides each row (the number of rules for the default rule),
// by the ruleset's strategy.
static std::vector<int32_t> deciding_rules(const std::string &names_text,
                                           const std::string &rules_text, column_set &rows) {
    std::vector<int32_t> out(rows.n_rows, -1);
    each_row(names_text, rules_text, rows, [&](concept_t *c, vec_t *inst, int i) {
        int k = deciding_rule(c, inst, nullptr);
        out[i] = k < 0 ? vmax(c->rules) : k;
    });
    return out;
}

// The JSON document of a ruleset, as hyp-show -j writes it (with merge, as hyp-show -j -m).
static std::string ruleset_json(const std::string &names_text, const std::string &rules_text,
                                bool merge) {
    std::string doc;
    call_result r;
    run_call(&r, [&] {
        load_schema(names_text);
        concept_t *c = load_ruleset(rules_text);
        if (merge) merge_concept_conditions(c);
        doc = concept_json(c);
        release_concept(c);
    });
    return doc;
}

// ---- reading a stem ----

// The examples of a data file read against the schema of names_text: one column per
// attribute (continuous: ("c", the numbers, NaN missing); symbolic: ("s", codes into the
// attribute's values, -1 missing); set-valued: ("t", lists of codes, None missing); ignored:
// ("i",)), the attributes' values after reading (declared ones first), the labels (None for
// an unlabelled example), the class list after reading, and the weights. Messages name the
// names text names_source.
static py::tuple read_data(const std::string &names_text, const std::string &data_path,
                           const std::string &names_source) {
    std::vector<std::vector<float>> nums;
    std::vector<std::vector<int32_t>> codes;
    std::vector<std::vector<std::vector<int32_t>>> sets;
    std::vector<std::vector<char>> set_missing;
    std::vector<int> kinds;
    std::vector<std::vector<std::string>> values;
    std::vector<std::string> labels, classes;
    std::vector<char> labelled;
    std::vector<float> weights;
    call_result r;
    run_call(&r, [&] {
        load_schema_from(names_text, names_source.c_str());
        int errors = total_errors;
        DATA *data = ld_data(data_path.c_str());
        if (!data) fatal("can't read the data file %s", data_path.c_str());
        stop_on_errors("the data file", errors);
        int nf = n_fields(), n = vmax(data);
        nums.resize(nf);
        codes.resize(nf);
        sets.resize(nf);
        set_missing.resize(nf);
        values.resize(nf);
        for (int a = 0; a < nf; a++) {
            attr_def_t *adef = vref(attr_def_t, Names, a);
            kinds.push_back(adef->kind);
            for (int k = 0; adef->values && k < vmax(adef->values); k++)
                values[a].push_back(vref(symbol_t *, adef->values, k)[0]->name);
        }
        for (int i = 0; i < n; i++) {
            example_t *ex = vref(example_t, data, i);
            for (int a = 0; a < nf; a++) {
                attr_def_t *adef = vref(attr_def_t, Names, a);
                aval_t *v = vref(aval_t, ex->inst, a);
                bool miss = v->kind == MISSING_VALUE;
                if (adef->kind == CONTINUOUS) {
                    nums[a].push_back(miss ? NAN : (float)v->u.num);
                } else if (adef->kind == SYMBOL) {
                    codes[a].push_back(miss ? -1 : attr_value_index(v->u.nom, adef));
                } else if (adef->kind == SET) {
                    sets[a].emplace_back();
                    set_missing[a].push_back(miss);
                    for (int k = 0; !miss && k < vmax(v->u.set); k++)
                        sets[a].back().push_back(
                            attr_value_index(vref(symbol_t *, v->u.set, k)[0], adef));
                }
            }
            labelled.push_back(ex->lab.nom && ex->lab.nom->kind == CLASS);
            labels.push_back(labelled.back() ? ex->lab.nom->name : "");
            weights.push_back(ex->wt);
        }
        for (int k = 0; k < vmax(Classes); k++)
            classes.push_back(vref(atom_t, Classes, k)->nom->name);
        free_dataset(data);
    });
    py::list cols, labs;
    for (size_t a = 0; a < kinds.size(); a++) {
        if (kinds[a] == CONTINUOUS) {
            cols.append(py::make_tuple("c", py::array_t<float>(nums[a].size(), nums[a].data())));
        } else if (kinds[a] == SYMBOL) {
            cols.append(
                py::make_tuple("s", py::array_t<int32_t>(codes[a].size(), codes[a].data())));
        } else if (kinds[a] == SET) {
            py::list rows;
            for (size_t i = 0; i < sets[a].size(); i++)
                rows.append(set_missing[a][i] ? py::object(py::none()) : py::cast(sets[a][i]));
            cols.append(py::make_tuple("t", rows));
        } else {
            cols.append(py::make_tuple("i"));
        }
    }
    for (size_t i = 0; i < labels.size(); i++)
        labs.append(labelled[i] ? py::object(py::str(labels[i])) : py::object(py::none()));
    return py::make_tuple(cols, values, labs, classes,
                          py::array_t<float>(weights.size(), weights.data()));
}

void register_names(py::module_ &m);

PYBIND11_MODULE(vintrel_core, m) {
    m.doc() = "The rule-learning library behind the vintrel package.";
    Library_error =
        py::exception<library_stop>(m, "LibraryError", PyExc_ValueError).release().ptr();
    Data_warning = PyErr_NewExceptionWithDoc(
        "vintrel.VintrelDataWarning",
        "A warning of the library about the data: a value that will be ignored in learning.",
        PyExc_UserWarning, nullptr);
    m.attr("VintrelDataWarning") = py::handle(Data_warning);
    m.attr("__version__") = VINTREL_VERSION;
    m.def("read_data", &read_data, py::arg("names_text"), py::arg("data_path"),
          py::arg("names_source") = "names");
    register_names(m);
    py::class_<column_set>(m, "Columns")
        .def(py::init([](size_t n_rows) {
                 column_set set;
                 set.n_rows = n_rows;
                 return set;
             }),
             py::arg("n_rows"))
        .def_readonly("n_rows", &column_set::n_rows)
        .def("add", &add_column)
        .def("set_table", &set_table)
        .def("set_labels", &set_labels)
        .def("set_weights", &set_weights);
    m.def("fit", &learn_ruleset);
    m.def("predict", &classify_rows);
    m.def("schema", &schema, py::arg("names_text"), py::arg("source") = "names_");
    m.def("class_orderings", &class_orderings);
    m.def("default_settings", &setting_defaults);
    m.def("ruleset_classes", &ruleset_classes);
    m.def("deciding_rules", &deciding_rules);
    m.def("ruleset_json", &ruleset_json);
    m.def("repr_text", [](double x) { return repr_text(x); });
    m.def("repr_texts", &repr_texts);
    m.def("number_of_text", [](const std::string &s) { return number_of_text(s); });
    m.def("number_symbol_text", &number_symbol_text);
    m.def("needs_quote", [](const std::string &s) { return needs_quote(s.c_str()) != 0; });
    register_report(m, {[](const std::function<void()> &job) {
                            call_result r;
                            run_call(&r, job);
                        },
                        load_schema, load_ruleset});
    register_modes(m);
}

// The process-wide symbol table: chained hash buckets that grow through a fixed list of
// sizes, with entries that never move so that a symbol's address is its identity.
#include <stdint.h>
#include <string.h>
#include <vector>
#include "intern.h"
#include "error.h"
#include "memory.h"
#include "types.h"

// The name is stored right after its entry, in the same cache line when it fits.
struct hash_tab_entry_t {
    symbol_t data;
    hash_tab_entry_t *next;
};

// The bucket counts the table may take, ended by 0.
static const uint32_t Sizes[] = {5003, 100003, 2000003, 40000003, 0};
static int S = 0;
static hash_tab_entry_t **Hash_tab = nullptr;
static int N_hashed = 0;

symbol_t *Comma = nullptr, *Period = nullptr, *Colon = nullptr, *Qmark = nullptr, *Star = nullptr,
         *Body = nullptr;

// Entries are carved out of large blocks and never freed. An entry with its name is placed
// within one cache line when it fits in one, so a lookup costs one memory access per entry.
static const size_t Block_size = 1 << 20;
static const size_t Line = 64;
static char *Block = nullptr;
static size_t Block_left = 0;

// What was allocated since the mark of a harness that releases the symbols of each input (see
// release_symbols_since_mark); nothing is recorded while no mark is set.
struct since_mark_t {
    bool set = false;
    std::vector<hash_tab_entry_t *> entries;
    std::vector<void *> blocks; // blocks and large entries, as allocated
    char *block = nullptr;      // the free part of the newest block at the mark
    size_t block_left = 0;
    int n_hashed = 0;
};
static since_mark_t Since_mark;

// The one-character symbols, found once and then returned directly.
static symbol_t *One_char[256];

static hash_tab_entry_t *new_entry(size_t name_len) {
    size_t n = (sizeof(hash_tab_entry_t) + name_len + 1 + 7) & ~(size_t)7;
    if (n > Block_size / 4) {
        void *big = safe_calloc(1, n);
        if (Since_mark.set) Since_mark.blocks.push_back(big);
        return static_cast<hash_tab_entry_t *>(big);
    }
    size_t in_line = (uintptr_t)Block % Line;
    if (n <= Line && in_line + n > Line && Block_left >= Line - in_line) {
        Block += Line - in_line;
        Block_left -= Line - in_line;
    }
    if (n > Block_left) {
        char *b = static_cast<char *>(safe_calloc(1, Block_size + Line));
        if (Since_mark.set) Since_mark.blocks.push_back(b);
        Block = b + (Line - (uintptr_t)b % Line) % Line;
        Block_left = Block_size;
    }
    void *p = Block;
    Block += n;
    Block_left -= n;
    return static_cast<hash_tab_entry_t *>(p);
}

static inline uint32_t hash_of(const char *str) {
    uint32_t h = 0;
    for (const char *p = str; *p; p++) h = intern_hash_step(h, *p);
    return h;
}

static inline bool same_name(const char *a, const char *b) {
    while (*a == *b) {
        if (!*a) return true;
        a++, b++;
    }
    return false;
}

static hash_tab_entry_t **new_buckets(uint32_t n) {
    return static_cast<hash_tab_entry_t **>(safe_calloc(n, sizeof(hash_tab_entry_t *)));
}

static symbol_t *lookup(const char *str, uint32_t h) {
    for (hash_tab_entry_t *e = Hash_tab[h % Sizes[S]]; e; e = e->next)
        if (same_name(e->data.name, str)) return &e->data;
    return nullptr;
}

// Moves every entry into a bucket array of the next size, visiting old buckets from 0 up
// and each chain from its head, pushing each entry onto the head of its new chain.
static void grow() {
    uint32_t old_n = Sizes[S];
    hash_tab_entry_t **old = Hash_tab;
    S++;
    Hash_tab = new_buckets(Sizes[S]);
    for (uint32_t i = 0; i < old_n; i++) {
        hash_tab_entry_t *e = old[i];
        while (e) {
            hash_tab_entry_t *next = e->next;
            hash_tab_entry_t **head = &Hash_tab[hash_of(e->data.name) % Sizes[S]];
            e->next = *head;
            *head = e;
            e = next;
        }
    }
    safe_free(old);
}

// Growth check, made on every call whether or not a symbol was added; sym is the symbol
// this call returns, found again after growth.
static inline symbol_t *check_growth(symbol_t *sym, uint32_t h) {
    if ((uint32_t)N_hashed == 2 * Sizes[S]) {
        if (Sizes[S + 1] == 0) {
            warning("hash table is crowded, performance may suffer");
        } else {
            grow();
            sym = lookup(sym->name, h);
        }
    }
    return sym;
}

// A small direct-mapped cache in front of the table, indexed by the low bits of the hash,
// holding recently interned short names with their symbols. A symbol's name never changes
// and a symbol never moves, so a cached pair stays true; a hit spares the walk through the
// bucket array and the chain, which for a large table mostly misses the processor's caches.
struct recent_t {
    symbol_t *sym; // null: the slot is empty
    uint32_t hash;
    char name[20]; // zero-terminated
};
static const uint32_t N_recent = 8192; // a power of two
static recent_t Recent[N_recent];

// Copies a name that fits into a slot, with its terminator; false if it does not fit.
static inline bool copy_short(char *dst, const char *src) {
    for (size_t i = 0; i < sizeof(recent_t::name); i++)
        if (!(dst[i] = src[i])) return true;
    return false;
}

symbol_t *intern_hashed(const char *str, uint32_t h) {
    recent_t *slot = &Recent[h & (N_recent - 1)];
    if (slot->sym && slot->hash == h && same_name(slot->name, str))
        return check_growth(slot->sym, h);
    if (!Hash_tab) Hash_tab = new_buckets(Sizes[S]);
    symbol_t *sym = lookup(str, h);
    if (!sym) {
        N_hashed++;
        size_t len = strlen(str);
        hash_tab_entry_t *e = new_entry(len);
        e->data.name = reinterpret_cast<char *>(e + 1);
        memcpy(e->data.name, str, len + 1);
        e->data.kind = OTHER;
        e->data.index = -1;
        hash_tab_entry_t **head = &Hash_tab[h % Sizes[S]];
        e->next = *head;
        *head = e;
        sym = &e->data;
        if (Since_mark.set) Since_mark.entries.push_back(e);
    }
    if (copy_short(slot->name, str)) {
        slot->sym = sym;
        slot->hash = h;
    } else {
        slot->sym = nullptr;
    }
    return check_growth(sym, h);
}

// Whether the zero-terminated name is the len characters at text.
static inline bool same_text(const char *name, const char *text, size_t len) {
    return strncmp(name, text, len) == 0 && name[len] == '\0';
}

symbol_t *find_symbol(const char *text, size_t len, uint32_t h) {
    if (!Hash_tab) return nullptr;
    // A slot's name has room for len characters and its terminator: compared in one go.
    const recent_t *slot = &Recent[h & (N_recent - 1)];
    if (slot->sym && slot->hash == h && len < sizeof slot->name &&
        memcmp(slot->name, text, len) == 0 && slot->name[len] == '\0')
        return slot->sym;
    for (hash_tab_entry_t *e = Hash_tab[h % Sizes[S]]; e; e = e->next)
        if (same_text(e->data.name, text, len)) return &e->data;
    return nullptr;
}

symbol_t *intern(const char *str) {
    return intern_hashed(str, hash_of(str));
}

symbol_t *find_interned(const char *str) {
    return find_symbol(str, strlen(str), hash_of(str));
}

symbol_t *intern_char(char c) {
    unsigned char u = (unsigned char)c;
    if (!One_char[u]) {
        char s[2] = {c, '\0'};
        return One_char[u] = intern(s);
    }
    return check_growth(One_char[u], intern_hash_step(0, c));
}

void reset_symbol_roles() {
    if (!Hash_tab) return;
    for (uint32_t i = 0; i < Sizes[S]; i++)
        for (hash_tab_entry_t *e = Hash_tab[i]; e; e = e->next) {
            e->data.kind = OTHER;
            e->data.index = -1;
        }
}

void mark_symbols() {
    release_symbols_since_mark();
    Since_mark.set = true;
    Since_mark.block = Block;
    Since_mark.block_left = Block_left;
    Since_mark.n_hashed = N_hashed;
}

// The released entries are told apart by an index no symbol has, then unlinked from their
// chains and dropped from the caches; their storage goes back with the blocks taken since.
static const int32_t Released = INT32_MIN;

void release_symbols_since_mark() {
    if (!Since_mark.set) return;
    for (hash_tab_entry_t *e : Since_mark.entries) e->data.index = Released;
    for (hash_tab_entry_t *e : Since_mark.entries) {
        hash_tab_entry_t **p = &Hash_tab[hash_of(e->data.name) % Sizes[S]];
        while (*p && *p != e) p = &(*p)->next;
        if (*p) *p = e->next;
    }
    for (symbol_t *&c : One_char)
        if (c && c->index == Released) c = nullptr;
    memset(Recent, 0, sizeof Recent);
    for (void *b : Since_mark.blocks) safe_free(b);
    Since_mark.entries.clear();
    Since_mark.blocks.clear();
    Block = Since_mark.block;
    Block_left = Since_mark.block_left;
    N_hashed = Since_mark.n_hashed;
}

void show_hashtab() {
    if (!Hash_tab) return;
    for (uint32_t i = 0; i < Sizes[S]; i++) {
        if (!Hash_tab[i]) continue;
        printf("slot %d: ", (int)i);
        for (hash_tab_entry_t *e = Hash_tab[i]; e; e = e->next) {
            printf("   ");
            show_symbol(&e->data);
            printf("\n");
        }
    }
}

bool symbol_table_can_grow() {
    return Sizes[S + 1] != 0;
}

int hash_table_size() {
    return (int)Sizes[S];
}

int n_hashed() {
    return N_hashed;
}

void intern_shared_symbols() {
    if (Comma) return;
    Comma = intern(",");
    Period = intern(".");
    Colon = intern(":");
    Qmark = intern("?");
    Star = intern("*");
    Body = intern("body");
}

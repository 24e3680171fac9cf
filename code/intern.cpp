// The process-wide symbol table: chained hash buckets that grow through a fixed list of
// sizes, with entries that never move so that a symbol's address is its identity.
#include <stdint.h>
#include <string.h>
#include "intern.h"
#include "error.h"
#include "memory.h"
#include "types.h"

struct hash_tab_entry_t {
    symbol_t data;
    hash_tab_entry_t *next;
};

// The bucket counts the table may take, ended by 0.
static const uint32_t Sizes[] = {5003, 100003, 2000003, 40000003, 0};
static int S = 0;
static hash_tab_entry_t **Hash_tab = nullptr;
static int N_hashed = 0;

// Entries and names are carved out of large blocks: they are never freed.
static const size_t Block_size = 1 << 20;
static char *Block = nullptr;
static size_t Block_left = 0;

static void *arena_alloc(size_t n) {
    n = (n + 7) & ~(size_t)7;
    if (n > Block_size / 4) return safe_calloc(1, n);
    if (n > Block_left) {
        Block = static_cast<char *>(safe_calloc(1, Block_size));
        Block_left = Block_size;
    }
    void *p = Block;
    Block += n;
    Block_left -= n;
    return p;
}

// Each byte is taken as signed, so bytes 128-255 enter the hash as negative values.
static inline uint32_t hash_of(const char *str) {
    uint32_t h = 0;
    for (const signed char *p = reinterpret_cast<const signed char *>(str); *p; p++)
        h = (h * 137u) ^ (uint32_t)(int32_t)*p;
    return h;
}

static hash_tab_entry_t **new_buckets(uint32_t n) {
    return static_cast<hash_tab_entry_t **>(safe_calloc(n, sizeof(hash_tab_entry_t *)));
}

static symbol_t *lookup(const char *str, uint32_t h) {
    for (hash_tab_entry_t *e = Hash_tab[h % Sizes[S]]; e; e = e->next)
        if (e->data.name[0] == str[0] && strcmp(e->data.name, str) == 0) return &e->data;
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

symbol_t *intern(const char *str) {
    if (!Hash_tab) Hash_tab = new_buckets(Sizes[S]);
    uint32_t h = hash_of(str);
    symbol_t *sym = lookup(str, h);
    if (!sym) {
        N_hashed++;
        size_t len = strlen(str);
        hash_tab_entry_t *e = static_cast<hash_tab_entry_t *>(arena_alloc(sizeof *e));
        e->data.name = static_cast<char *>(arena_alloc(len + 1));
        memcpy(e->data.name, str, len + 1);
        e->data.kind = OTHER;
        e->data.index = -1;
        hash_tab_entry_t **head = &Hash_tab[h % Sizes[S]];
        e->next = *head;
        *head = e;
        sym = &e->data;
    }
    if ((uint32_t)N_hashed == 2 * Sizes[S]) {
        if (Sizes[S + 1] == 0) {
            warning("hash table is crowded, performance may suffer");
        } else {
            grow();
            sym = lookup(str, h);
        }
    }
    return sym;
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

int hash_table_size() {
    return (int)Sizes[S];
}

int n_hashed() {
    return N_hashed;
}

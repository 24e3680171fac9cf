// Growable vectors: allocation, bounds-checked item access, append by doubling, copy and
// logical shortening. Items are copied in and out byte-wise.
#include <stdio.h>
#include <string.h>
#include "vector.h"
#include "memory.h"

// With initlen 0 no buffer is allocated and space stays null until the first append makes room for
// one item.
vec_t *_new_vec(int sz, int initlen) {
    vec_t *v = static_cast<vec_t *>(safe_calloc(1, sizeof(vec_t)));
    v->item_sz = sz;
    v->space_sz = initlen;
    v->max = 0;
    v->space = initlen > 0 ? safe_calloc((size_t)initlen, (size_t)sz) : nullptr;
    return v;
}

void _free_vec(vec_t *v) {
    if (!v) return;
    safe_free(v->space);
    safe_free(v);
}

// The range checks keep the condition text "i>=0 && i<v->max" that a failure reports.
// clang-format off
void *_vref(vec_t *v, int i) {
    // The pointer returned below aims into the vector's own buffer, so it goes stale once an
    // append or a copy replaces that buffer.
    assert(i>=0 && i<v->max);
    return static_cast<char *>(v->space) + (size_t)i * (size_t)v->item_sz;
}

void *_vset(vec_t *v, int i, const void *a) {
    assert(i>=0 && i<v->max);
    void *p = static_cast<char *>(v->space) + (size_t)i * (size_t)v->item_sz;
    memcpy(p, a, (size_t)v->item_sz);
    return p;
}
// clang-format on

int _vmem(const vec_t *v, const void *a) {
    // Items match byte for byte, so floats holding 0.0 and -0.0 count as different.
    const char *p = static_cast<const char *>(v->space);
    for (int i = 0; i < v->max; i++, p += v->item_sz)
        if (memcmp(p, a, (size_t)v->item_sz) == 0) return 1;
    return 0;
}

vec_t *_copy_vec(vec_t *dst, const vec_t *src) {
    size_t used = (size_t)src->max * (size_t)src->item_sz;
    // Capacity is compared in bytes; a buffer that is large enough is reused, and otherwise the
    // new one fits src exactly.
    if ((size_t)dst->space_sz * (size_t)dst->item_sz < used) {
        safe_free(dst->space);
        dst->space = safe_calloc(used, 1);
        dst->space_sz = src->max;
    }
    dst->max = src->max;
    dst->item_sz = src->item_sz;
    // An empty src may have a null space, which memcpy must not be given even for zero bytes.
    if (used) memcpy(dst->space, src->space, used);
    return dst;
}

vec_t *_ext_vec(vec_t *v, const void *item) {
    if (v->max >= v->space_sz) {
        // A vector made for 4 items grows to 8 on its fifth append, so copying stays cheap per
        // item on average.
        int newsz = v->space_sz > 0 ? 2 * v->space_sz : 1;
        void *ns = safe_calloc((size_t)newsz, (size_t)v->item_sz);
        if (v->space_sz > 0) memcpy(ns, v->space, (size_t)v->space_sz * (size_t)v->item_sz);
        safe_free(v->space);
        v->space = ns;
        v->space_sz = newsz;
    }
    memcpy(static_cast<char *>(v->space) + (size_t)v->max * (size_t)v->item_sz, item,
           (size_t)v->item_sz);
    v->max++;
    return v;
}

// Drops the last n items but keeps the buffer for reuse; an n above max changes nothing.
vec_t *_shorten_vecn(vec_t *v, int n) {
    if (v->max >= n) v->max -= n;
    return v;
}

void show_vec(const vec_t *v) {
    printf("<vec:%d sz %d:", v->max, v->item_sz);
    const signed char *p = static_cast<const signed char *>(v->space);
    // Bytes print as signed decimals, so 0xFF shows as -1.
    for (long k = 0; k < (long)v->max * v->item_sz; k++) printf(" %3d", p[k]);
    printf(">");
}

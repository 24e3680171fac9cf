// Growable vectors of fixed-size items stored by value, and their size-checked typed access.
// Every list of the system is a vec_t; callers use the typed forms, which check the item size.
#ifndef VECTOR_H
#define VECTOR_H

#include <assert.h>
#include <stdint.h>

struct vec_t {
    int32_t space_sz; // capacity in items
    int32_t max;      // items in use
    int32_t item_sz;  // bytes per item
    void *space;      // space_sz * item_sz bytes
};

vec_t *_new_vec(int sz, int initlen);
void _free_vec(vec_t *v);
void *_vref(vec_t *v, int i);
void *_vset(vec_t *v, int i, const void *a);
int _vmem(const vec_t *v, const void *a);
vec_t *_copy_vec(vec_t *dst, const vec_t *src);
vec_t *_ext_vec(vec_t *v, const void *item);
vec_t *_shorten_vecn(vec_t *v, int n);
void show_vec(const vec_t *v);

inline int vmax(const vec_t *v) {
    return v->max;
}

// Typed forms. They are macros so that a failed size check names the type and the vector
// expression, e.g. "sizeof(example_t)==(data)->item_sz".
// clang-format off
#define VEC_CHECK(T, v) assert(sizeof(T)==(v)->item_sz)
#define new_vec(T) _new_vec((int)sizeof(T), 4)
#define new_vecn(T, n) _new_vec((int)sizeof(T), (n))
#define vref(T, v, i) (VEC_CHECK(T, v), static_cast<T *>(_vref((v), (i))))
#define vset(T, v, i, a) (VEC_CHECK(T, v), static_cast<T *>(_vset((v), (i), (a))))
#define vmem(T, v, a) (VEC_CHECK(T, v), _vmem((v), (a)))
#define ext_vec(T, v, item) (VEC_CHECK(T, v), _ext_vec((v), (item)))
#define shorten_vecn(T, v, n) (VEC_CHECK(T, v), _shorten_vecn((v), (n)))
#define copy_vec(T, dst, src) (VEC_CHECK(T, src), _copy_vec((dst), (src)))
#define free_vec(v) _free_vec(v)
// clang-format on

// Direct typed view of the items in use, for hot loops that have already checked the size.
template <typename T>
inline T *vbase(vec_t *v) {
    VEC_CHECK(T, v);
    return static_cast<T *>(v->space);
}

#endif

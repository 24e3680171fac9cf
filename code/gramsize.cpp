// Size limits of an indexed grammar: the length of each right-hand side, and the depth of the
// chains of rules, measured on the graph of nonterminals (an edge from each nonterminal to
// every nonterminal its rules' right-hand sides name), whose groups of mutually reachable
// nonterminals are found by Tarjan's method without recursion (a chain may be long).
#include <vector>
#include "gramsize.h"
#include "error.h"
#include "gram.h"
#include "gramaux.h"
#include "vintrel.h"

const int Max_rhs_symbols = 100;
const int Max_derivation_depth = 100;

// The nonterminals each nonterminal's rules name, by number.
static std::vector<std::vector<int>> nonterminal_edges() {
    std::vector<std::vector<int>> out((size_t)N_nonterms);
    for (int k = 0; k < N_nonterms; k++)
        for (int r = Lo_rule[k]; r < Hi_rule[k]; r++) {
            vec_t *rhs = vref(grule_t, Grammar, r)->rhs;
            for (int i = 0; i < vmax(rhs); i++) {
                const gsym_t *g = vref(gsym_t, rhs, i);
                int t = g->nonterm ? nonterm_number(g->nonterm) : -1;
                if (t >= 0) out[(size_t)k].push_back(t);
            }
        }
    return out;
}

// Tarjan's method, iterative: group[k] is the group of nonterminal k; groups are numbered in
// the order they are completed, so every edge leads to the same group or an earlier one.
static int find_groups(const std::vector<std::vector<int>> &edges, std::vector<int> &group) {
    size_t n = edges.size();
    std::vector<int> index(n, -1), low(n, 0), stack;
    std::vector<char> on_stack(n, 0);
    std::vector<std::pair<int, size_t>> work; // nonterminal, next edge to follow
    int next_index = 0, groups = 0;
    group.assign(n, -1);
    for (size_t s = 0; s < n; s++) {
        if (index[s] >= 0) continue;
        work.push_back({(int)s, 0});
        while (!work.empty()) {
            int v = work.back().first;
            size_t &e = work.back().second;
            if (e == 0 && index[(size_t)v] < 0) {
                index[(size_t)v] = low[(size_t)v] = next_index++;
                stack.push_back(v);
                on_stack[(size_t)v] = 1;
            }
            if (e < edges[(size_t)v].size()) {
                int w = edges[(size_t)v][e++];
                if (index[(size_t)w] < 0)
                    work.push_back({w, 0});
                else if (on_stack[(size_t)w] && index[(size_t)w] < low[(size_t)v])
                    low[(size_t)v] = index[(size_t)w];
                continue;
            }
            if (low[(size_t)v] == index[(size_t)v]) {
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    on_stack[(size_t)w] = 0;
                    group[(size_t)w] = groups;
                } while (w != v);
                groups++;
            }
            work.pop_back();
            if (!work.empty()) {
                int u = work.back().first;
                if (low[(size_t)v] < low[(size_t)u]) low[(size_t)u] = low[(size_t)v];
            }
        }
    }
    return groups;
}

int derivation_depth(const symbol_t **from) {
    std::vector<std::vector<int>> edges = nonterminal_edges();
    std::vector<int> group;
    int groups = find_groups(edges, group);
    // A group's weight: 1 for a nonterminal that does not reach itself, else its rules.
    std::vector<int> members((size_t)groups, 0), rules((size_t)groups, 0), depth((size_t)groups, 0);
    std::vector<char> recursive((size_t)groups, 0);
    std::vector<std::vector<int>> by_group((size_t)groups);
    for (int k = 0; k < N_nonterms; k++) {
        size_t g = (size_t)group[(size_t)k];
        members[g]++;
        rules[g] += Hi_rule[k] - Lo_rule[k];
        by_group[g].push_back(k);
        for (int t : edges[(size_t)k])
            if (t == k) recursive[g] = 1;
    }
    int best = 0;
    if (from) *from = nullptr;
    for (size_t g = 0; g < (size_t)groups; g++) {
        int below = 0;
        for (int k : by_group[g])
            for (int t : edges[(size_t)k]) {
                size_t h = (size_t)group[(size_t)t];
                if (h != g && depth[h] > below) below = depth[h];
            }
        depth[g] = below + (members[g] > 1 || recursive[g] ? rules[g] : 1);
        if (depth[g] > best) {
            best = depth[g];
            if (from) *from = Nonterm[by_group[g][0]];
        }
    }
    return best;
}

int grammar_within_limits() {
    int ok = 1;
    for (int r = 0; r < vmax(Grammar); r++) {
        grule_t *g = vref(grule_t, Grammar, r);
        if (vmax(g->rhs) <= Max_rhs_symbols) continue;
        error("a rule of grammar symbol '%s' has %d symbols on its right-hand side; at most %d "
              "are allowed",
              g->lhs->name, vmax(g->rhs), Max_rhs_symbols);
        ok = 0;
    }
    const symbol_t *from;
    int depth = derivation_depth(&from);
    if (depth > Max_derivation_depth) {
        error("the rules below grammar symbol '%s' form chains of %d rules; at most %d are allowed",
              from->name, depth, Max_derivation_depth);
        ok = 0;
    }
    return ok;
}

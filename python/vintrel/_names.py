"""The name map: the user's own strings (column names, values, class labels) and the tokens
that the names, data and hypothesis files carry in their place.

A token is the user's string itself wherever that string is one the files carry and that
clashes with nothing (so ordinary data gives the same files and rulesets as without a map);
otherwise a string made from it (white space, control characters and quotes replaced by "_",
then "_2", "_3", ... appended until it clashes with nothing). The tokens are made by the
library, as csv2stem makes them. A names file records each changed name on a comment line
"% name <role> <token> "<user's string>"", which the library's readers skip.

A map is a dict: ``{"tokens": {(role, user): token}, "users": {token: user}}`` holding only
the changed names, with the roles "class", "attribute" and "value".
"""

from . import vintrel_core as core

ROLES = ("class", "attribute", "value")

# Words with a role of their own in the library (punctuation, the missing mark, the operators,
# the wildcard, the default grammar's nonterminals): no value can be one of them.
RESERVED = frozenset(core.reserved_words())


def empty():
    return {"tokens": {}, "users": {}}


def build(class_names, attributes):
    """The map of a schema in the user's strings: the class names in class-list order, and
    per attribute (name, kind, values), its values in the order they are met (the declared
    ones first, whose first one ``declared`` says is written as a value list)."""
    requests = [(0, c, False) for c in class_names]
    requests += [(1, name, False) for name, _, _, _ in attributes]
    for _, kind, values, declared in attributes:
        requests += [(2, v, declared and k == 0) for k, v in enumerate(values)]
    tokens = core.make_tokens(requests)
    m = empty()
    for (role, user, _), token in zip(requests, tokens):
        if token != user:
            m["tokens"][(ROLES[role], user)] = token
            m["users"][token] = user
    return m


def comment_lines(m):
    """The "% name" lines of a map, one per changed name, classes first, then attributes, then
    values."""
    entries = sorted(m["tokens"].items(), key=lambda e: ROLES.index(e[0][0]))
    return "".join(core.map_line(ROLES.index(role), token, user)
                   for (role, user), token in entries)


def read(names_text):
    """The map recorded in the text of a names file."""
    m = empty()
    for line in names_text.splitlines():
        if line.startswith("% name "):
            entry = core.map_entry(line)
            if entry is not None:
                role, token, user = entry
                m["tokens"][(ROLES[role], user)] = token
                m["users"][token] = user
    return m


def user_name(m, token):
    """The user's string of a token (of any role): the token itself where it is unchanged."""
    return m["users"].get(token, token)


def token(m, role, user, others=()):
    """The token of a user's string in a role. A string that the map does not know and whose
    text is the token of another name (a changed one, or one of ``others``) gets a text that no
    file token can be (it ends in a quote): it is a name the schema does not hold, such as a
    value met only in new data, and matches no condition."""
    t = m["tokens"].get((role, user))
    if t is not None:
        return t
    return user + "'" if user in m["users"] or user in others else user


def schema_words(class_names, attr_names):
    """The words that no new value may be: the schema's class and attribute names, the
    library's reserved words and the default grammar's nonterminals."""
    return RESERVED | set(class_names) | set(attr_names) | {"cond_" + a for a in attr_names}

"""Progress of learning through ``logging``: while an estimator with ``verbose`` of 1 or more
fits, the library's progress reports (the class being learned, the rules so far, the examples
still to cover, the pass and the time) go to the logger ``vintrel`` at level INFO, one at each
new class and otherwise at most one a second. Importing the module installs the reports."""

import logging

from . import vintrel_core as core

logger = logging.getLogger("vintrel")


def _report(text):
    logger.info("%s", text)


core.set_progress(_report)

"""Quorvine's rule learners as scikit-learn estimators.

RuleClassifier learns rules with word or Boolean answers, RuleRegressor rules with numeric
answers, both over the same engine as the quorvine window and quorvine-cli: the rules may test
values derived from pairs of numeric columns (differences, sums, products, quotients), and a
learned estimator can be saved as a model that ``quorvine-cli answer --model`` reads.
"""

from ._estimators import RuleClassifier, RuleRegressor
from ._quorvine import model_format_version, version

__version__ = version()
__all__ = ["RuleClassifier", "RuleRegressor", "model_format_version", "version"]

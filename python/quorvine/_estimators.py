"""scikit-learn estimators over Quorvine's engine.

The estimators hold no engine object: what a fit learned is the model text (the JSON that
``quorvine-cli calc --save-model`` writes), so that copying, pickling and saving an estimator
is copying a string, and a model saved here answers in ``quorvine-cli answer --model`` exactly
as it answers here.
"""

import numbers

import numpy as np
from sklearn.base import BaseEstimator, ClassifierMixin, RegressorMixin
from sklearn.utils.multiclass import check_classification_targets
from sklearn.utils.validation import check_array, check_is_fitted, column_or_1d

from . import _quorvine

_MODES = ("robust", "exact")


def _is_frame(X):
    return hasattr(X, "columns") and hasattr(X, "dtypes") and hasattr(X, "iloc")


def _is_missing(value):
    if value is None:
        return True
    if isinstance(value, float) and value != value:
        return True
    # pandas.NA and numpy's NaT say so through their own type names.
    return type(value).__name__ in ("NAType", "NaTType")


def _is_number(value):
    return isinstance(value, numbers.Real) and not isinstance(value, (bool, np.bool_))


def _check_finite(values, name):
    if np.isinf(values).any():
        raise ValueError(
            f"Input contains infinity in column {name}: Quorvine reads real numbers "
            "and missing values (NaN), not infinities."
        )


def _words(values, name):
    """A word column: every value as text, None for a missing one."""
    out = []
    for value in values:
        if _is_missing(value):
            out.append(None)
        elif isinstance(value, str):
            out.append(value)
        elif _is_number(value) or isinstance(value, (bool, np.bool_)):
            out.append(str(value))
        else:
            raise TypeError(
                f"argument must be a string or a number, not '{type(value).__name__}' "
                f"(column {name})"
            )
    return out


def _object_column(values, name):
    """A column of Python objects: numbers when every known value is a real number."""
    known = [v for v in values if not _is_missing(v)]
    if known and all(_is_number(v) for v in known):
        column = np.array(
            [np.nan if _is_missing(v) else float(v) for v in values], dtype=np.float64
        )
        _check_finite(column, name)
        return column
    return _words(values, name)


def _frame_columns(X):
    from pandas.api.types import is_bool_dtype, is_numeric_dtype

    columns = []
    for name in X.columns:
        series = X[name]
        if is_numeric_dtype(series.dtype) and not is_bool_dtype(series.dtype):
            column = series.to_numpy(dtype=np.float64, na_value=np.nan)
            _check_finite(column, name)
            columns.append(np.ascontiguousarray(column))
        else:
            columns.append(_words(series.tolist(), name))
    return columns


def _array_columns(X):
    A = check_array(X, dtype=None, force_all_finite="allow-nan", ensure_min_samples=1)
    if A.dtype.kind in "fiu":
        A = A.astype(np.float64)
        return [np.ascontiguousarray(A[:, j]) for j in range(A.shape[1])]
    if A.dtype.kind == "b":
        return [_words(A[:, j].tolist(), f"x{j}") for j in range(A.shape[1])]
    return [_object_column(A[:, j].tolist(), f"x{j}") for j in range(A.shape[1])]


def _columns(X):
    """X as Quorvine's columns: float64 arrays (NaN missing) or lists of words."""
    if _is_frame(X):
        if X.shape[0] == 0:
            raise ValueError("Found array with 0 sample(s) while a minimum of 1 is required.")
        return _frame_columns(X)
    return _array_columns(X)


def _label_word(label):
    return label if isinstance(label, str) else str(label)


class _RuleEstimator(BaseEstimator):
    """What both estimators share: the parameters, the fit and the answering."""

    def __init__(
        self,
        mode="robust",
        budget=None,
        max_rules=None,
        max_conditions=None,
        time_limit=None,
        threads=None,
    ):
        self.mode = mode
        self.budget = budget
        self.max_rules = max_rules
        self.max_conditions = max_conditions
        self.time_limit = time_limit
        self.threads = threads

    def _settings(self):
        if self.mode not in _MODES:
            raise ValueError(f"mode must be 'robust' or 'exact', not {self.mode!r}")
        settings = {"mode": self.mode}
        for name in ("budget", "max_rules", "max_conditions", "threads"):
            value = getattr(self, name)
            if value is None:
                continue
            if not isinstance(value, numbers.Integral) or isinstance(value, bool) or value < 1:
                raise ValueError(f"{name} must be a positive integer or None, not {value!r}")
            settings[name] = int(value)
        if self.time_limit is not None:
            if not _is_number(self.time_limit) or self.time_limit <= 0:
                raise ValueError(
                    f"time_limit must be a positive number of seconds or None, "
                    f"not {self.time_limit!r}"
                )
            settings["time_limit"] = float(self.time_limit)
        return settings

    def _column_names(self, n):
        names = getattr(self, "feature_names_in_", None)
        if names is not None:
            return [str(name) for name in names]
        return [f"x{j}" for j in range(n)]

    def _fit_columns(self, X, answer, numeric_answer, answer_name):
        if X is None:
            raise ValueError("X is None: fit needs a table of examples")
        self._check_feature_names(X, reset=True)
        columns = _columns(X)
        n = len(columns[0]) if columns else 0
        if len(answer) != n:
            raise ValueError(
                f"Found input variables with inconsistent numbers of samples: [{n}, {len(answer)}]"
            )
        self.n_features_in_ = len(columns)
        self._answer_name = answer_name
        self.model_ = _quorvine.fit(
            self._column_names(len(columns)),
            columns,
            answer,
            str(answer_name),
            numeric_answer,
            self._settings(),
        )
        self.rules_ = _quorvine.rules(self.model_)
        return self

    def _answers(self, X):
        check_is_fitted(self, "model_")
        self._check_feature_names(X, reset=False)
        columns = _columns(X)
        self._check_n_features(columns_as_array(columns), reset=False)
        return _quorvine.answer(self.model_, columns)

    def explain(self, X):
        """The answering rule of every row of X, in words (or why no rule answered)."""
        return list(self._answers(X)["reasons"])

    def to_model(self, path):
        """Writes the learned model to path, as ``quorvine-cli calc --save-model`` does."""
        check_is_fitted(self, "model_")
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            out.write(self.model_)

    def export(self, kind, table="data"):
        """The learned rules as SQL, Python or C text (kind 'sql', 'python' or 'c')."""
        check_is_fitted(self, "model_")
        return _quorvine.export(self.model_, kind, table)

    def _adopt_model(self, text):
        info = _quorvine.describe(text)
        self.model_ = text
        self.rules_ = _quorvine.rules(text)
        self.n_features_in_ = len(info["columns"])
        names = info["columns"]
        if names != [f"x{j}" for j in range(len(names))]:
            self.feature_names_in_ = np.array(names, dtype=object)
        self._answer_name = info["answer"]
        return info

    def _more_tags(self):
        return {"allow_nan": True}


def columns_as_array(columns):
    """A stand-in of X's shape for scikit-learn's feature-count check."""
    n = len(columns[0]) if columns else 0
    return np.empty((n, len(columns)))


class RuleClassifier(ClassifierMixin, _RuleEstimator):
    """Rules that answer a word or Boolean class.

    Parameters
    ----------
    mode : "robust" or "exact"
        "robust" (the default) tolerates noise and always answers; "exact" searches rules that
        hold on every learning line and may answer "I don't know".
    budget : int or None
        Units of work the robust learner may spend; None scales it with the table.
    max_rules, max_conditions : int or None
        Upper bounds on the number of rules and on the conditions of one rule.
    time_limit : float or None
        Seconds a search may take; None for no limit.
    threads : int or None
        Helper threads; None follows the processors the process may use. The rules are the
        same for any number.

    A row the exact rules answer with "I don't know" or several answers is predicted as the
    most frequent class of the learning answers; ``explain`` says which rows those are.
    """

    def fit(self, X, y):
        if y is None:
            raise ValueError(
                f"{type(self).__name__} requires y to be passed, but the target y is None"
            )
        y = column_or_1d(np.asarray(y, dtype=object) if _is_frame(y) else y, warn=True)
        check_classification_targets(y)
        self.classes_, index = np.unique(y, return_inverse=True)
        words = [_label_word(c) for c in self.classes_]
        if len(set(words)) != len(words):
            raise ValueError("two classes have the same text: give the classes distinct names")
        self._class_of = {w: i for i, w in enumerate(words)}
        counts = np.bincount(index, minlength=len(words)).astype(np.float64)
        self._prior = counts / counts.sum() if counts.sum() else counts
        name = getattr(y, "name", None) or "class"
        return self._fit_columns(X, [words[i] for i in index], False, name)

    def _indices(self, answers):
        fallback = int(np.argmax(self._prior))
        return np.array(
            [self._class_of.get(a, fallback) if a is not None else fallback for a in answers],
            dtype=np.intp,
        )

    def predict(self, X):
        found = self._answers(X)
        return self.classes_[self._indices(found["answers"])]

    def predict_proba(self, X):
        """Each row's class probabilities: the answering rule's confidence for its answer, the
        rest shared among the other classes in proportion to their learning frequency."""
        found = self._answers(X)
        index = self._indices(found["answers"])
        proba = np.tile(self._prior, (len(index), 1))
        for row, (k, confidence, answer) in enumerate(
            zip(index, found["confidence"], found["answers"])
        ):
            if answer is None or confidence != confidence:
                continue
            others = self._prior.copy()
            others[k] = 0.0
            total = others.sum()
            proba[row] = others * ((1.0 - confidence) / total) if total > 0 else others
            proba[row, k] = confidence if total > 0 else 1.0
        return proba

    @classmethod
    def from_model(cls, path):
        """A fitted classifier from a model file that this module or quorvine-cli wrote."""
        with open(path, encoding="utf-8") as source:
            text = source.read()
        estimator = cls()
        info = estimator._adopt_model(text)
        estimator.mode = info["mode"]
        if info["numeric_answer"]:
            raise ValueError(f"{path}: the model answers numbers: read it with RuleRegressor")
        estimator.classes_ = np.array(info["classes"], dtype=object)
        estimator._class_of = {w: i for i, w in enumerate(info["classes"])}
        # A model keeps no class frequencies: a read model shares the rest of a confidence
        # evenly, and its "I don't know" rows get the first class.
        estimator._prior = np.full(len(info["classes"]), 1.0 / max(len(info["classes"]), 1))
        return estimator


class RuleRegressor(RegressorMixin, _RuleEstimator):
    """Rules that answer a number: a constant, a derived value or a small linear model.

    The parameters are those of RuleClassifier. A row no rule answers (possible in the exact
    mode) is predicted as the median of the learning answers.
    """

    def fit(self, X, y):
        if y is None:
            raise ValueError(
                f"{type(self).__name__} requires y to be passed, but the target y is None"
            )
        name = getattr(y, "name", None) or "y"
        y = column_or_1d(y, warn=True)
        y = np.asarray(y, dtype=np.float64)
        if not np.isfinite(y).all():
            raise ValueError("Input y contains NaN or infinity: every answer must be a number")
        self._median = float(np.median(y)) if len(y) else 0.0
        return self._fit_columns(X, np.ascontiguousarray(y), True, name)

    def predict(self, X):
        found = self._answers(X)
        return np.array(
            [self._median if a is None else float(a) for a in found["answers"]], dtype=np.float64
        )

    @classmethod
    def from_model(cls, path):
        """A fitted regressor from a model file that this module or quorvine-cli wrote."""
        with open(path, encoding="utf-8") as source:
            text = source.read()
        estimator = cls()
        info = estimator._adopt_model(text)
        estimator.mode = info["mode"]
        if not info["numeric_answer"]:
            raise ValueError(f"{path}: the model answers words: read it with RuleClassifier")
        # A model keeps no median of its answers: rows no rule answers are NaN.
        estimator._median = float("nan")
        return estimator

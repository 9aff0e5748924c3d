"""The scikit-learn estimators: the estimator contract, pandas input, saved models, and answers
equal to the command line's on the shared tables."""

import csv
import json
import os
import pickle
import subprocess
import tempfile
import unittest
import warnings

import numpy as np
import pandas as pd
from sklearn.base import clone
from sklearn.model_selection import GridSearchCV, KFold, cross_val_score
from sklearn.pipeline import Pipeline
from sklearn.preprocessing import StandardScaler
from sklearn.utils.estimator_checks import check_estimator

import quorvine

SOURCE = os.environ["QV_SOURCE_DIR"]
CLI = os.environ["QV_CLI"]
REAL = os.path.join(SOURCE, "data", "real")

# check_estimator's checks that do not apply, each with why: none today, every check runs.
SKIPPED = set()


def read_csv(name):
    return pd.read_csv(os.path.join(REAL, name))


def cli(*args, stdin=None):
    run = subprocess.run(
        [CLI, *args], input=stdin, capture_output=True, text=True, check=False, timeout=120
    )
    if run.returncode != 0:
        raise AssertionError(f"quorvine-cli {' '.join(args)} failed: {run.stderr}")
    return run.stdout


class EstimatorContractTest(unittest.TestCase):
    def run_checks(self, estimator):
        failures = []
        for est, check in check_estimator(estimator, generate_only=True):
            name = getattr(check, "func", check).__name__
            if name in SKIPPED:
                continue
            try:
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    check(est)
            except Exception as error:  # noqa: BLE001 - every failing check is reported
                failures.append(f"{name}: {type(error).__name__}: {error}")
        self.assertEqual(failures, [])

    def test_classifier_passes_check_estimator(self):
        self.run_checks(quorvine.RuleClassifier())

    def test_regressor_passes_check_estimator(self):
        self.run_checks(quorvine.RuleRegressor())


class PandasAndSearchTest(unittest.TestCase):
    def setUp(self):
        iris = read_csv("iris.csv")
        self.X = iris.drop(columns="class")
        self.y = iris["class"]

    def test_rules_are_in_the_tables_units_and_name_its_columns(self):
        model = quorvine.RuleClassifier().fit(self.X, self.y)
        self.assertEqual(list(model.feature_names_in_), list(self.X.columns))
        self.assertEqual(model.n_features_in_, 4)
        self.assertEqual(sorted(model.classes_), sorted(self.y.unique()))
        texts = [rule["text"] for rule in model.rules_]
        self.assertTrue(any("petal" in text for text in texts), texts)
        self.assertNotIn("×", " ".join(texts))
        for rule in model.rules_:
            self.assertGreaterEqual(rule["confidence"], 0.0)
            self.assertLessEqual(rule["confidence"], 1.0)
        self.assertGreater(model.score(self.X, self.y), 0.9)

    def test_predict_proba_rows_sum_to_one_and_favour_the_answer(self):
        model = quorvine.RuleClassifier().fit(self.X, self.y)
        proba = model.predict_proba(self.X)
        np.testing.assert_allclose(proba.sum(axis=1), 1.0)
        np.testing.assert_array_equal(model.classes_[proba.argmax(axis=1)], model.predict(self.X))

    def test_explain_names_the_answering_rule(self):
        model = quorvine.RuleClassifier().fit(self.X, self.y)
        reasons = model.explain(self.X.iloc[:3])
        self.assertEqual(len(reasons), 3)
        self.assertTrue(all(reason for reason in reasons))

    def test_cross_validation_grid_search_and_pipeline(self):
        scores = cross_val_score(quorvine.RuleClassifier(), self.X, self.y, cv=5)
        self.assertGreater(scores.mean(), 0.85)
        grid = GridSearchCV(quorvine.RuleClassifier(), {"max_rules": [1, 3, None]}, cv=3)
        grid.fit(self.X, self.y)
        self.assertIn(grid.best_params_["max_rules"], [1, 3, None])
        short = quorvine.RuleClassifier(max_rules=1).fit(self.X, self.y)
        self.assertLessEqual(len(short.rules_), 1)
        pipe = Pipeline([("scale", StandardScaler()), ("rules", quorvine.RuleClassifier())])
        pipe.fit(self.X.to_numpy(), self.y.to_numpy())
        self.assertGreater(pipe.score(self.X.to_numpy(), self.y.to_numpy()), 0.9)

    def test_words_and_missing_values_in_a_frame(self):
        frame = pd.DataFrame(
            {
                "outlook": ["sunny", "rain", None, "sunny", "overcast", "rain"] * 5,
                "colour": pd.Categorical(["red", "blue", "red", "green", "blue", "red"] * 5),
                "wind": [1.5, np.nan, 3.0, 0.5, 2.0, np.nan] * 5,
            }
        )
        answer = pd.Series(["yes", "no", "yes", "yes", "no", "no"] * 5, name="play")
        model = quorvine.RuleClassifier().fit(frame, answer)
        self.assertLessEqual(set(model.predict(frame)), {"yes", "no"})
        self.assertGreater(model.score(frame, answer), 0.8)
        # A word the table never held and a missing number are answered too.
        unseen = pd.DataFrame({"outlook": ["fog"], "colour": ["red"], "wind": [np.nan]})
        self.assertIn(model.predict(unseen)[0], {"yes", "no"})

    def test_export_runs_as_python(self):
        for mode in ("exact", "robust"):
            with self.subTest(mode=mode):
                model = quorvine.RuleClassifier(mode=mode).fit(self.X, self.y)
                space = {}
                exec(compile(model.export("python"), "exported", "exec"), space)  # our own export
                exported = space["predict_many"](self.X.to_dict("records"))
                mine = model._answers(self.X)["answers"]
                for theirs, answer in zip(exported, mine):
                    self.assertEqual(theirs, answer if answer is not None else theirs)
                    if answer is None:
                        self.assertIn(theirs, ("I don't know", "several answers"))

    def test_mode_is_checked(self):
        with self.assertRaisesRegex(ValueError, "mode"):
            quorvine.RuleClassifier(mode="fast").fit(self.X, self.y)


class ModelFilesTest(unittest.TestCase):
    def test_pickle_and_clone(self):
        iris = read_csv("iris.csv")
        X, y = iris.drop(columns="class"), iris["class"]
        model = quorvine.RuleClassifier().fit(X, y)
        again = pickle.loads(pickle.dumps(model))
        np.testing.assert_array_equal(again.predict(X), model.predict(X))
        self.assertEqual(clone(model).get_params(), model.get_params())

    def test_saved_model_answers_as_the_command_line(self):
        cpu = read_csv("cpu.csv")
        X, y = cpu.iloc[:, :-1], cpu.iloc[:, -1]
        model = quorvine.RuleRegressor().fit(X, y)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "cpu.json")
            model.to_model(path)
            back = quorvine.RuleRegressor.from_model(path)
            np.testing.assert_allclose(back.predict(X), model.predict(X))
            row = ";".join(str(v) for v in X.iloc[0]) + ";?"
            out = cli("answer", "--model", path, "-q", row, "--json")
            answer = float(json.loads(out)["answers"][0])
            self.assertAlmostEqual(answer, model.predict(X.iloc[:1])[0], places=6)


class SameAsCommandLineTest(unittest.TestCase):
    """predict equals quorvine-cli calc on the shared tables, in both learning modes."""

    TABLES = ["iris.csv", "breast-cancer.csv", "labor.csv", "cpu.csv"]

    def cli_answers(self, path, mode, rows):
        questions = []
        for row in rows:
            questions += ["-q", ";".join("" if pd.isna(v) else str(v) for v in row) + ";?"]
        out = cli("calc", path, "--mode", mode, "--json", *questions)
        return json.loads(out)["answers"]

    def test_predict_equals_calc(self):
        for name in self.TABLES:
            for mode in ("robust", "exact"):
                if name == "cpu.csv" and mode == "exact":
                    # The exact search on cpu stops when its rules fill the memory allowed, at a
                    # point that depends on how its threads interleave: two runs may differ.
                    continue
                with self.subTest(table=name, mode=mode):
                    path = os.path.join(REAL, name)
                    table = pd.read_csv(path, keep_default_na=True, na_values=["?"])
                    X, y = table.iloc[:, :-1], table.iloc[:, -1]
                    numeric = name == "cpu.csv"
                    cls = quorvine.RuleRegressor if numeric else quorvine.RuleClassifier
                    model = cls(mode=mode).fit(X, y)
                    rows = X.iloc[:20].itertuples(index=False)
                    expected = self.cli_answers(path, mode, rows)
                    found = model._answers(X.iloc[:20])["answers"]
                    for mine, theirs in zip(found, expected):
                        if mine is None:
                            self.assertIn(theirs.strip(), ("I don't know", ""))
                        elif numeric:
                            self.assertAlmostEqual(float(mine), float(theirs), places=6)
                        else:
                            self.assertEqual(mine, theirs.strip())


class SameFoldsAsEvaluateTest(unittest.TestCase):
    def test_cross_validated_accuracy_equals_evaluate(self):
        path = os.path.join(REAL, "iris.csv")
        iris = pd.read_csv(path)
        X, y = iris.drop(columns="class"), iris["class"]
        folds = list(KFold(n_splits=5, shuffle=True, random_state=0).split(X))
        right = 0
        for train, test in folds:
            model = quorvine.RuleClassifier().fit(X.iloc[train], y.iloc[train])
            right += int((model.predict(X.iloc[test]) == y.iloc[test].to_numpy()).sum())
        with tempfile.TemporaryDirectory() as folder:
            mine = right / len(y)
            total = 0
            for k, (train, test) in enumerate(folds):
                learn = os.path.join(folder, f"learn{k}.csv")
                check = os.path.join(folder, f"test{k}.csv")
                iris.iloc[train].to_csv(learn, index=False, quoting=csv.QUOTE_MINIMAL)
                iris.iloc[test].to_csv(check, index=False, quoting=csv.QUOTE_MINIMAL)
                report = json.loads(
                    cli("evaluate", learn, "--test", check, "--mode", "robust", "--json")
                )
                total += report["correct"]
            self.assertEqual(right, total)
            self.assertAlmostEqual(mine, total / len(y))


if __name__ == "__main__":
    unittest.main()

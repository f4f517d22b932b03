"""Tavrix Python bridge: the TVXF frame format, the one-shot operations and the persistent session.

Modes:
  probe              print the versions of Python and its data packages
  run <folder>       run <folder>/request.json on <folder>/in_*.tvxf, write result.json and out_*.tvxf
  spare <kind>       import the packages of a kind ("frame": pandas; "model": pandas and scikit-learn), then
                     read one folder name from standard input and run it as "run" does; ends after that run
  session            answer requests "TVX1 <json>" read from standard input, one per line
Replies that the application reads are lines beginning with the record separator and "TVX1 ".

The driver's modules are the package in the folder named by DRIVER_DIR beside this file; imported, this file
gives the prediction of a built model (model_predict, UserError) to exported code.
"""

import importlib
import importlib.util
import os
import sys

DRIVER_DIR = "@DRIVER_DIR@"  # the library writes the folder's name here
if DRIVER_DIR.startswith("@"):
    DRIVER_DIR = "driver"  # run from the source tree
PACKAGE = "_tavrix_driver"


def load_driver():
    """The driver package, loaded from its folder without adding it to sys.path (the user's imports stay
    theirs)."""
    if PACKAGE not in sys.modules:
        folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), DRIVER_DIR)
        spec = importlib.util.spec_from_file_location(PACKAGE, os.path.join(folder, "__init__.py"),
                                                      submodule_search_locations=[folder])
        package = importlib.util.module_from_spec(spec)
        sys.modules[PACKAGE] = package
        spec.loader.exec_module(package)
    return sys.modules[PACKAGE]


load_driver()
_session = importlib.import_module(PACKAGE + ".session")
_prediction = importlib.import_module(PACKAGE + ".prediction")
model_predict = _prediction.model_predict
UserError = _prediction.UserError

if __name__ == "__main__":
    sys.exit(_session.main(sys.argv))

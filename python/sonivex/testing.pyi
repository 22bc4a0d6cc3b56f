from typing import Any

from . import Comparison

def assert_mld_at_most(ref: Any, cut: Any, mld_max: float, **options: Any) -> Comparison: ...

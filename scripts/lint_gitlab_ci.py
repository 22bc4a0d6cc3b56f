#!/usr/bin/python3
"""Checks a GitLab CI pipeline file the way GitLab would refuse it before any
job runs: the stages are declared, every job names a declared stage, every
`needs` names a job of an earlier stage, `parallel` is a whole number from 2
to 200, every job has a script, and artifact reports name files the job
keeps. Prints what is wrong and exits 1; prints the stages and jobs and exits
0 otherwise.
Usage: scripts/lint_gitlab_ci.py docs/recipes/gitlab-ci.yml
Needs PyYAML (Debian: python3-yaml)."""
import sys

import yaml

KEYWORDS = {"stages", "variables", "default", "include", "workflow", "image", "services",
            "before_script", "after_script", "cache"}


def lint(path):
    with open(path, encoding="utf-8") as f:
        pipeline = yaml.safe_load(f)
    faults = []
    if not isinstance(pipeline, dict):
        return ["the file is not a mapping of jobs"], []
    stages = pipeline.get("stages")
    if not isinstance(stages, list) or not stages:
        faults.append("no `stages:` list (a job of a stage other than build, test, deploy "
                      "is refused)")
        stages = ["build", "test", "deploy"]
    jobs = {name: job for name, job in pipeline.items()
            if name not in KEYWORDS and not name.startswith(".")}
    if not jobs:
        faults.append("no jobs")
    for name, job in jobs.items():
        if not isinstance(job, dict):
            faults.append(f"job {name}: not a mapping")
            continue
        stage = job.get("stage", "test")
        if stage not in stages:
            faults.append(f"job {name}: stage `{stage}` is not in stages {stages}")
        if not job.get("script"):
            faults.append(f"job {name}: no script")
        parallel = job.get("parallel")
        if parallel is not None and not (isinstance(parallel, int) and 2 <= parallel <= 200):
            faults.append(f"job {name}: parallel must be a whole number from 2 to 200")
        for need in job.get("needs", []) or []:
            needed = need if isinstance(need, str) else need.get("job")
            if needed not in jobs:
                faults.append(f"job {name}: needs `{needed}`, which is no job")
            elif (stage in stages and jobs[needed].get("stage", "test") in stages and
                  stages.index(jobs[needed].get("stage", "test")) >= stages.index(stage)):
                faults.append(f"job {name}: needs `{needed}` of a stage that is not earlier")
        reports = ((job.get("artifacts") or {}).get("reports") or {})
        paths = (job.get("artifacts") or {}).get("paths") or []
        for kind, report in reports.items():
            if report not in paths:
                faults.append(f"job {name}: the {kind} report {report} is not among its artifacts")
    listing = [f"{stage}: " + ", ".join(n for n, j in jobs.items()
                                        if isinstance(j, dict) and j.get("stage", "test") == stage)
               for stage in stages]
    return faults, listing


def main():
    faults, listing = lint(sys.argv[1])
    for fault in faults:
        print(f"{sys.argv[1]}: {fault}", file=sys.stderr)
    if faults:
        return 1
    print("\n".join(listing))
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Small source trees planted in a temporary folder, and a checking script run on one: what the
tests of scripts/check-layers and scripts/check-json-readers make their cases of."""
import os
import subprocess
import sys
import tempfile


def plant(root, files):
    """Writes each file (its path from `root` -> its text) below `root`; one given None is left
    out, so that a case can take away a file of the tree it starts from."""
    for rel, text in files.items():
        if text is None:
            continue
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)


def run_script(script, root):
    """The exit status and standard output of `script` run on the tree at `root`."""
    done = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
    return done.returncode, done.stdout


def run_on_planted(script, tree, files):
    """run_script on `tree` planted in a fresh temporary folder, with `files` over it."""
    with tempfile.TemporaryDirectory() as root:
        plant(root, {**tree, **files})
        return run_script(script, root)

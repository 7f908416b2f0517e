"""Odd input from the user's own files and settings: the program fails with a
readable message instead of passing control characters through, and leaves
the user's files where they were."""

import os


def config_dir(jovix):
    path = os.path.join(jovix.home, ".config", "jovix")
    os.makedirs(path, exist_ok=True)
    return path


def test_stored_url_with_line_end_is_quoted_in_the_error(jovix, fake):
    with open(os.path.join(config_dir(jovix), "url"), "w") as f:
        f.write(fake.url + "\n\x1b[2J")
    r = jovix.run("users", "ls", env={"JOVIX_URL": None})
    assert r.code == 1, r
    assert "\x1b" not in r.err, r
    first = r.err.split("\r\n")[0]
    assert first == (f'fatal: url malformed: parse "{fake.url}\\n\\x1b[2J": invalid control character in URL '
                     'try running "jovix login" with a valid URL'), r


def test_password_in_a_malformed_url_is_masked(jovix, fake):
    r = jovix.run("users", "ls", env={"JOVIX_URL": "http://ada:s3cret@exa mple/"})
    assert r.code == 1, r
    assert "s3cret" not in r.err, r
    assert 'parse "http://ada:xxxxx@exa mple/"' in r.err, r

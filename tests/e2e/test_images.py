"""images ls against the fake deployment: the table, the indented JSON, an
empty organization and the output value check."""

import copy
import json

from wshelp import messages, rows


def test_table_of_the_first_organization_ignores_extra_args(jovix, fake):
    r = jovix.run("images", "ls", "extra")
    assert r.code == 0, r
    assert rows(r.out) == [
        "Repository          DefaultTag    DefaultCPUCores    DefaultMemoryGB    DefaultDiskGB",
        "jovix/ubuntu-dev    22.04         4                  8                  30",
    ]
    assert messages(r.err) == ""


def test_absent_default_tag_shows_nil_and_org_flag_selects(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    for img in state["images"]:
        img["default_tag"] = None
    fake.set_state(state)
    r = jovix.run("images", "ls", "--org", "platform-team")
    assert r.code == 0, r
    assert rows(r.out)[1].split() == ["platform/go-builder", "<nil>"] + rows(r.out)[1].split()[2:]
    assert len(rows(r.out)) == 2


def test_json_is_tab_indented(jovix, fake, sample_state):
    r = jovix.run("images", "ls", "--output", "json")
    assert r.code == 0, r
    assert r.out.startswith('[\n\t{\n\t\t"id": "70b1c2d3e4f5061728394a01",\n')
    assert r.out.endswith("\t}\n]\n")
    assert [i["repository"] for i in json.loads(r.out)] == ["jovix/ubuntu-dev"]


def test_empty_organization(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    state["images"] = [i for i in state["images"] if i["organization_id"] != "default"]
    fake.set_state(state)
    for output, out in (("human", ""), ("json", "[]\n")):
        r = jovix.run("images", "ls", "--output", output)
        assert r.code == 0, r
        assert r.out == out
        assert "no images found" in messages(r.err)
    r = jovix.run("images", "ls", "--output", "yaml")
    assert r.code != 0
    err = messages(r.err)
    assert err.index("no images found") < err.index('fatal: "yaml" is not a supported value for --output\r\n')


def test_unknown_output_value_is_quoted(jovix, fake):
    r = jovix.run("images", "ls", "--output", "yaml")
    assert r.code != 0
    assert r.out == ""
    assert messages(r.err) == 'fatal: "yaml" is not a supported value for --output\r\n\n'
    assert fake.requests(path="/api/v0/images", method="GET")


def test_user_flag_is_persistent(jovix, fake):
    r = jovix.run("images", "--user", "nobody@example.com", "ls")
    assert r.code != 0
    assert r.out == ""

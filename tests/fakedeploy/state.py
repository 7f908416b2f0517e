"""The fake deployment's in-memory state: the records it serves, keyed as in the
state file (see README.md), with the lookups the routes share."""

import copy
import datetime
import json
import secrets

LIST_KEYS = (
    "users", "organizations", "images", "image_tags", "registries", "workspaces",
    "satellites", "api_tokens", "ice_servers", "merge_conflicts", "overrides",
)
MAP_KEYS = (
    "sessions", "agent_tokens", "passwords", "devurls", "build_logs", "stats_streams",
    "resource_load_streams", "ide_status_streams", "exec_dirs", "exec_scripts", "ux_state", "site_config",
    "api_token_keys",
)

DEFAULT_SITE_CONFIG = {
    "auth": {"provider_type": None, "oidc": None, "saml": None},
    "oauth": {
        "bitbucket_server": {"base_url": ""},
        "github": {"base_url": "", "client_id": "", "client_secret": ""},
        "gitlab": {"base_url": "", "client_id": "", "client_secret": ""},
    },
    "extensions": {"url": "", "type": ""},
    "workspaces": {"gpu_vendor": "", "enable_container_vms": False, "enable_workspaces_as_code": False},
    "dormancy": {"user_deletion_threshold_days": 0},
    "devurls": {"private": True, "org": True, "authed": True, "public": False},
    "ssh": {"keygen_algorithm": "ed25519"},
    "setup_mode": False,
}


def now_text():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def new_id():
    return secrets.token_hex(12)


class State:
    def __init__(self, data):
        data = copy.deepcopy({} if data is None else data)
        if not isinstance(data, dict):
            raise ValueError("state must be a JSON object")
        for key in LIST_KEYS:
            data.setdefault(key, [])
            if not isinstance(data[key], list):
                raise ValueError(f"state key {key!r} must be a list")
            # Merge conflicts may hold nulls on purpose: clients must skip them.
            if key != "merge_conflicts" and not all(isinstance(r, dict) for r in data[key]):
                raise ValueError(f"every entry of {key!r} must be an object")
        for key in MAP_KEYS:
            data.setdefault(key, {})
            if not isinstance(data[key], dict):
                raise ValueError(f"state key {key!r} must be an object")
        providers = data.setdefault("providers", {})
        for kind in ("kubernetes", "ec2", "docker"):
            providers.setdefault(kind, [])
        site = data["site_config"]
        for key, value in DEFAULT_SITE_CONFIG.items():
            site.setdefault(key, copy.deepcopy(value))
        data.setdefault("api_version", "1.0.0")
        data.setdefault("api_status", 200)
        data.setdefault("ssh_key", {"public_key": "", "private_key": ""})
        self.data = data

    @classmethod
    def from_file(cls, path):
        with open(path, encoding="utf-8") as f:
            return cls(json.load(f))

    def dump(self):
        return copy.deepcopy(self.data)

    # Lookups -----------------------------------------------------------

    def session_user_id(self, token):
        if token is None:
            return None
        uid = self.data["sessions"].get(token)
        return uid if isinstance(uid, str) else None

    def agent_workspace_id(self, token):
        if token is None:
            return None
        wid = self.data["agent_tokens"].get(token)
        return wid if isinstance(wid, str) else None

    def find(self, key, value, field="id"):
        for rec in self.data[key]:
            if isinstance(rec, dict) and rec.get(field) == value:
                return rec
        return None

    def remove(self, key, rec):
        self.data[key] = [r for r in self.data[key] if r is not rec]

    def user(self, uid):
        return self.find("users", uid)

    def providers(self):
        for kind in ("kubernetes", "ec2", "docker"):
            for p in self.data["providers"][kind]:
                yield kind, p

    def provider(self, pid):
        for _, p in self.providers():
            if p.get("id") == pid:
                return p
        return None

    def remove_provider(self, rec):
        for kind in ("kubernetes", "ec2", "docker"):
            self.data["providers"][kind] = [p for p in self.data["providers"][kind] if p is not rec]

    def members(self, org):
        """The organization's members as OrganizationUser records; a member
        given by user ID alone (a text or {"id"}) is filled from the users."""
        out = []
        for m in org.get("members") or []:
            if isinstance(m, str):
                m = {"id": m}
            if not isinstance(m, dict):
                continue
            user = self.user(m.get("id")) or {}
            rec = dict(user)
            rec.update(m)
            rec.setdefault("organization_roles", ["organization-member"])
            rec.setdefault("roles_updated_at", rec.get("created_at", "0001-01-01T00:00:00Z"))
            out.append(rec)
        return out

    def member_ids(self, org):
        return [m.get("id") for m in self.members(org)]

    def organization_view(self, org):
        rec = dict(org)
        rec["members"] = self.members(org)
        rec.setdefault("workspace_count", 0)
        if "workspace_count" not in org:
            rec["workspace_count"] = sum(1 for w in self.data["workspaces"] if w.get("organization_id") == org.get("id"))
        return rec

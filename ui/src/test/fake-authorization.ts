// Stands in for users/access in the suites of screens that ask for a
// permission: `vi.mock("../users/access", () => import("../test/fake-authorization"))`.
// Each request is noted; the answer is a grant (null: nobody needed) until a
// test sets another, such as a refusal.

export const authorization = {
  asked: [] as string[],
  answer: (() => Promise.resolve(null)) as (key: string) => Promise<unknown>,
  reset() {
    this.asked.length = 0;
    this.answer = () => Promise.resolve(null);
  },
};

export function requestAuthorization(key: string): Promise<unknown> {
  authorization.asked.push(key);
  return authorization.answer(key);
}

export function askOwnerPin(): Promise<unknown> {
  return requestAuthorization("owner");
}

export function withOwnerPin<T>(change: () => Promise<T>): Promise<T> {
  return change();
}

import { Fragment } from 'react';
import { useT } from '../../i18n/language';
import type { Undrawn } from './exportModel';

/**
 * The designs not drawn yet that an export asks about, each name in a run of its own direction, so
 * that Latin names keep their places in an Arabic list. Not a paragraph: one in a right-to-left page
 * takes its direction from its first letter, which would be a name's.
 */
export function UndrawnNames(props: { undrawn: Pick<Undrawn, 'names' | 'more'> }) {
  const t = useT();
  return (
    <div className="hint">
      {props.undrawn.names.map((name, i) => (
        <Fragment key={i}>
          {i > 0 && t('pages.listSeparator')}
          <bdi>{name}</bdi>
        </Fragment>
      ))}
      {props.undrawn.more > 0 && t('export.andMore', { count: props.undrawn.more })}
    </div>
  );
}
